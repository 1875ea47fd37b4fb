#pragma once

#include <QString>

namespace quentaris {

// The description of the family code in a ROM id text (characters 15-16, compared exactly and
// case-sensitively), or "??????" for a code the table does not know.
QString FAMILY_TEXT(const QString& romId);

} // namespace quentaris
