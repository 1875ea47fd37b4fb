#pragma once

#include <QVariant>

namespace quentaris {
struct SlaveTable;
struct Station;
} // namespace quentaris

namespace quentaris::cli {

// READ POWER SUPPLY of every sensor row and, with `readScratchpads`, READ SCRATCHPAD into the
// row, for the fields below; stops when the interface is out of reach.
void readSensorDetails(Station& station, bool readScratchpads);

// The resolution in bits a sensor row's last scratchpad shows; null for a DS18S20 (fixed), a
// slave that is no sensor or a scratchpad not read.
QVariant resolutionField(const SlaveTable& table, int row);
// "parasite" or "external" for a sensor whose power supply was read; null otherwise.
QVariant powerField(const SlaveTable& table, int row);

} // namespace quentaris::cli
