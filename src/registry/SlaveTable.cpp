#include "registry/SlaveTable.h"

namespace quentaris {

void SlaveTable::empty(Column& column) {
    column.fill(QString());
}

std::optional<int> SlaveTable::firstFreeRow() const {
    for (int row = 0; row < kRowCount; ++row) {
        if (!inUse(row))
            return row;
    }
    return std::nullopt;
}

} // namespace quentaris
