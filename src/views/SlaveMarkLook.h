#pragma once

#include "registry/SlaveHealth.h"

#include <QString>

class QListWidgetItem;

namespace quentaris {

// Shows a slave's mark on its list item beside the unchanged text: a background colour for a
// slave whose check found something, and the description as the tooltip and as the description
// assistive tools read out.
void showSlaveMark(QListWidgetItem& item, SlaveMark mark, const QString& description);

} // namespace quentaris
