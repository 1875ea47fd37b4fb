#pragma once

#include "registry/SlaveListView.h"

#include <QString>
#include <QStringList>

namespace quentaris::testing {

// Records what the measuring loops ask of the main list, in order: "select <row>" and "render".
class RecordingSlaveListView final : public SlaveListView {
public:
    void selectRow(int row) override { events.append(QStringLiteral("select %1").arg(row)); }
    void Command_REFRESH_Click() override { events.append(QStringLiteral("render")); }

    QStringList events;
};

} // namespace quentaris::testing
