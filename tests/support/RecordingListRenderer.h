#pragma once

#include "registry/SlaveListRenderer.h"
#include "registry/SlaveTable.h"

#include <QList>
#include <QStringList>

namespace quentaris::testing {

// Records, at every rendering, the ROM id texts of the rows in use, as the main list would
// show them then.
class RecordingListRenderer final : public SlaveListRenderer {
public:
    explicit RecordingListRenderer(const SlaveTable& table) : table_(table) {}

    void Command_REFRESH_Click() override {
        QStringList rows;
        for (int row = 0; row < SlaveTable::kRowCount; ++row) {
            if (table_.inUse(row))
                rows.append(table_.SLAVE_ROM[row]);
        }
        renderings.append(rows);
    }

    QList<QStringList> renderings;

private:
    const SlaveTable& table_;
};

} // namespace quentaris::testing
