#include "registry/SlaveTable.h"

namespace quentaris {

void SlaveTable::empty(Column& column) {
    column.fill(QString());
}

void SlaveTable::emptyRows() {
    for (Column* column :
         {&SLAVE_ROM, &SLAVE_FAMILY, &SLAVE_SCRATCHPAD, &SLAVE_TEMPERATURE, &SLAVE_COMMENT})
        empty(*column);
}

std::optional<int> SlaveTable::firstFreeRow() const {
    for (int row = 0; row < kRowCount; ++row) {
        if (!inUse(row))
            return row;
    }
    return std::nullopt;
}

std::optional<int> SlaveTable::rowOf(const QString& romId) const {
    if (romId.isEmpty())
        return std::nullopt;
    for (int row = 0; row < kRowCount; ++row) {
        if (SLAVE_ROM[row] == romId)
            return row;
    }
    return std::nullopt;
}

} // namespace quentaris
