#pragma once

#include "registry/SlaveHealth.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

namespace quentaris {

// The one shared record of the slaves: five columns of texts, rows 0 to 1000, and what the
// checks of each slave's readings found. A row is in use when its SLAVE_ROM text is not empty;
// rows in use form one block from row 0.
struct SlaveTable {
    static constexpr int kRowCount = 1001;
    using Column = std::array<QString, kRowCount>;

    Column SLAVE_ROM;
    Column SLAVE_FAMILY;
    Column SLAVE_SCRATCHPAD;
    Column SLAVE_TEMPERATURE;
    Column SLAVE_COMMENT;
    // Slaves found by the last ROM search; not the number of rows in use.
    qint64 SLAVE_COUNT = 0;
    // By ROM id text, since start-up: emptying rows or a new search keeps it.
    QHash<QString, SlaveHealth> health;

    static void empty(Column& column);
    // Empties all five columns of every row; SLAVE_COUNT stays.
    void emptyRows();
    bool inUse(int row) const { return !SLAVE_ROM[row].isEmpty(); }
    // The first row whose SLAVE_ROM is empty, or nullopt when all 1001 are in use.
    std::optional<int> firstFreeRow() const;
    // The first row whose SLAVE_ROM is `romId`, or nullopt when none lists it (or it is empty).
    std::optional<int> rowOf(const QString& romId) const;
};

} // namespace quentaris
