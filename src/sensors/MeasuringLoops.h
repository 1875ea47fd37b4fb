#pragma once

#include <QString>
#include <functional>

namespace quentaris {

struct SlaveTable;
struct Station;
class SlaveListView;

// Keeps a scratchpad read in row `row`, whose slave has the ROM id text `romId`: the scratchpad
// text, its temperature text (none from a scratchpad that fails its check) and, for a sensor,
// what the check found in the slave's health.
void storeScratchpadRead(SlaveTable& table, int row, const QString& romId,
                         const QString& scratchpad);

// "MESSEN alle": CONVERT T in every sensor at once; tells the user "ERROR" when it could not be
// started. Reads nothing and changes neither the table nor the list.
void convertAllSensors(Station& station);

// Measures the row's slave of a family that is no sensor and stores what it read: true, or false
// when the row is not of such a family.
using OtherRowMeasure = std::function<bool(int row, const QString& romId)>;

// "MESSEN einzeln": for each row in use, in ascending order: select its line, convert, read the
// scratchpad and the temperature text into the row, render the list. No bus check before the
// loop (a row of another family still costs its conversion second); a row whose conversion
// could not be started shows "?" without a read. A row that `measureOther` takes is measured by
// it instead. Stops when the program ends, and after a row that found the interface out of reach
// (port gone, interface silent), so that the user is told once, not twice per row.
void measureEachSlave(Station& station, SlaveListView& list,
                      const OtherRowMeasure& measureOther = {});

// "SCRATCHPAD read": a bus check, then for each row in use: select its line, read the
// scratchpad and the temperature text into the row, render the list. False, with table and list
// unchanged, when the bus check failed. Stops as "MESSEN einzeln" does.
bool readEachScratchpad(Station& station, SlaveListView& list);

} // namespace quentaris
