#include "cli/SensorDetails.h"

#include "registry/Station.h"
#include "sensors/SensorFamily.h"
#include "sensors/SensorSettings.h"

namespace quentaris::cli {

void readSensorDetails(Station& station, bool readScratchpads) {
    SlaveTable& table = station.table;
    station.gate.run([&] {
        for (int row = 0; row < SlaveTable::kRowCount && table.inUse(row); ++row) {
            // A copy: the row may change while the reads wait for the bus.
            const QString romId = table.SLAVE_ROM[row];
            if (!sensorRegisterUnit(romId))
                continue;
            if (readScratchpads)
                readSensorSettings(station, romId);
            // An interface out of reach would only time out once more per row.
            if (!station.link.answering() || !readParasitePower(station, romId))
                return;
        }
    });
}

QVariant resolutionField(const SlaveTable& table, int row) {
    if (const std::optional<int> bits =
            scratchpadResolution(table.SLAVE_ROM[row], table.SLAVE_SCRATCHPAD[row]))
        return *bits;
    return {};
}

QVariant powerField(const SlaveTable& table, int row) {
    const std::optional<bool> parasite = table.health.value(table.SLAVE_ROM[row]).parasitePower;
    if (!parasite)
        return {};
    return *parasite ? QStringLiteral("parasite") : QStringLiteral("external");
}

} // namespace quentaris::cli
