#include "sensors/AlarmSearch.h"

#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomSearch.h"
#include "rom/UnshownSearchDisplay.h"
#include "sensors/Conversion.h"
#include "sensors/MeasuringLoops.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadCheck.h"

namespace quentaris {

std::optional<QList<SensorInAlarm>> findSensorsInAlarm(Station& station) {
    if (CONVERT_ALL(station) != 1)
        return std::nullopt;
    // The walk logs its bits to a display; the alarm search shows its result, not its log.
    UnshownSearchDisplay display;
    QStringList found;
    if (walkSearch(station, display, onewire::kAlarmSearch,
                   [&](const QString& romId) { found.append(romId); }) != SearchWalkEnd::Complete)
        return std::nullopt;

    QList<SensorInAlarm> sensors;
    for (const QString& romId : found) {
        const QString scratchpad = READ_SCRATCHPAD(station, romId);
        if (station.link.ending())
            return std::nullopt;
        if (const std::optional<int> row = station.table.rowOf(romId))
            storeScratchpadRead(station.table, *row, romId, scratchpad);
        sensors.append({romId, readingTemperatureText(romId, scratchpad), scratchpad});
    }
    return sensors;
}

} // namespace quentaris
