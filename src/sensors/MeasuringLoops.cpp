#include "sensors/MeasuringLoops.h"

#include "link/BusCheck.h"
#include "link/MessageSink.h"
#include "registry/SlaveListView.h"
#include "registry/Station.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadCheck.h"
#include "sensors/ScratchpadText.h"

namespace quentaris {

namespace {

// For each row in use, in ascending order: select its line, measure it, store the read, render
// the list. Stops when the program is ending (the row being measured then keeps its old texts,
// since its transactions failed), and after the row whose measurement found the interface out
// of reach: every further row would only tell the user the same once more. A slave that merely
// fails shows "?" and the loop goes on.
template <typename Measure>
void measureRowsInUse(Station& station, SlaveListView& list, Measure measure,
                      const OtherRowMeasure& measureOther = {}) {
    SlaveTable& table = station.table;
    for (int row = 0; row < SlaveTable::kRowCount && !station.link.ending(); ++row) {
        if (!table.inUse(row))
            continue;
        // A copy: the row may change while the measurement waits for the bus.
        const QString romId = table.SLAVE_ROM[row];
        list.selectRow(row);
        if (measureOther && measureOther(row, romId)) {
            if (station.link.ending())
                return;
            list.Command_REFRESH_Click();
            if (!station.link.answering())
                return;
            continue;
        }
        const QString scratchpad = measure(romId);
        if (station.link.ending())
            return;
        storeScratchpadRead(table, row, romId, scratchpad);
        list.Command_REFRESH_Click();
        if (scratchpad == kUnreadScratchpad && !station.link.answering())
            return;
    }
}

} // namespace

void storeScratchpadRead(SlaveTable& table, int row, const QString& romId,
                         const QString& scratchpad) {
    table.SLAVE_SCRATCHPAD[row] = scratchpad;
    table.SLAVE_TEMPERATURE[row] = readingTemperatureText(romId, scratchpad);
    if (const std::optional<ReadingOutcome> outcome = readingOutcome(romId, scratchpad))
        table.health[romId].record(*outcome);
}

void convertAllSensors(Station& station) {
    // A program on its way out has nobody left to tell.
    if (CONVERT_ALL(station) != 1 && !station.link.ending())
        station.messages.showMessage(QStringLiteral("ERROR"));
}

void measureEachSlave(Station& station, SlaveListView& list, const OtherRowMeasure& measureOther) {
    measureRowsInUse(
        station, list,
        [&station](const QString& romId) {
            // Not converted, there is nothing new to read; the bus check has told why.
            if (CONVERT_ONE(station, romId) != 1)
                return kUnreadScratchpad;
            return READ_SCRATCHPAD(station, romId);
        },
        measureOther);
}

bool readEachScratchpad(Station& station, SlaveListView& list) {
    if (BUS_CHECK(station.link, station.messages) != 1)
        return false;
    measureRowsInUse(station, list,
                     [&station](const QString& romId) { return READ_SCRATCHPAD(station, romId); });
    return true;
}

} // namespace quentaris
