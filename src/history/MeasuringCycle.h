#pragma once

#include "history/Reading.h"

#include <QList>
#include <chrono>
#include <optional>

namespace quentaris {

struct Station;
class MessageSink;
class SlaveListRenderer;
struct SlaveTable;

// One cycle of a measuring series, run inside an operation of the station's gate: one bus
// check, SKIP ROM and CONVERT T for every sensor at once, the conversion wait, then for each
// sensor, counter, monitor or switch row in ascending order: for a sensor reset, MATCH ROM, READ
// SCRATCHPAD and nine bytes, for a DS2423 READ MEMORY + COUNTER of its counters' pages, for a
// DS2438 its temperature and voltages, for a DS2413 PIO ACCESS READ, for a DS2408 its PIO
// registers, each read once more when it fails its check. Fills the rows' scratchpad and
// temperature texts (the others' values stand for a temperature) and health as "MESSEN einzeln"
// does and renders the list once at the end. Rows of other families are passed over; without such a
// row nothing is sent and nobody waits, without a sensor nothing is converted.
//
// Every such row gives one reading stamped `timeMs`, the others with their values (a counter's
// counts, a monitor's voltages and humidity, a switch's outputs and pins); when the bus is not
// ready or the interface stops answering, the rows not read give "no answer". A row whose ROM id
// fails its check gives a damaged reading without a value, whatever it read. Messages go to
// `messages` (the series passes one that tells once per outage). Nullopt, with nothing to log, when
// the program is ending.
std::optional<QList<Reading>> runMeasuringCycle(Station& station, SlaveListRenderer& list,
                                                MessageSink& messages, qint64 timeMs);

// For "MESSEN einzeln": when the row holds `romId` of a family read beside the thermometers (a
// counter, a monitor, a switch), a bus check and that slave's read on its own, as a cycle reads
// it but with its own conversions; its text and health stored as a cycle stores them, failures
// told to the station's messages. False, with nothing sent, for any other row.
bool measureOtherSlave(Station& station, int row, const QString& romId);

// The bus transactions of one cycle on a healthy bus over the table's rows it reads.
int cycleTransactions(const SlaveTable& table);
// The conversion wait of a cycle is what the slowest sensor's resolution needs (93.75 ms at 9
// bits to 750 ms at 12, a DS18S20 750 ms) when every sensor row's last scratchpad shows it,
// else 750 ms.
// The wire time of one such cycle: the conversion wait plus its transactions at 8.33 ms each.
std::chrono::milliseconds cycleWireTime(const SlaveTable& table);
// The shortest interval of a series over the table's rows: the wire time of one cycle,
// rounded up to whole seconds, and at least one second.
int shortestIntervalSeconds(const SlaveTable& table);

} // namespace quentaris
