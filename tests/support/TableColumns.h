#pragma once

#include "registry/SlaveTable.h"

#include <QList>

namespace quentaris::testing {

// The five columns of the table, to compare a whole table before and after an operation.
inline QList<SlaveTable::Column> tableColumns(const SlaveTable& table) {
    return {table.SLAVE_ROM, table.SLAVE_FAMILY, table.SLAVE_SCRATCHPAD, table.SLAVE_TEMPERATURE,
            table.SLAVE_COMMENT};
}

} // namespace quentaris::testing
