#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/ReadingPrinter.h"
#include "cli/SensorDetails.h"
#include "cli/SlaveSelection.h"
#include "history/MeasuringCycle.h"
#include "registry/UnshownListRenderer.h"

#include <QDateTime>
#include <algorithm>

namespace quentaris::cli {

int runMeasure(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    if (const int chosen = chooseSlaves(cli, options.romIds); chosen != kOk)
        return chosen;

    Station& station = cli.station();
    UnshownListRenderer list;
    std::optional<QList<Reading>> readings;
    station.gate.run([&] {
        readings =
            runMeasuringCycle(station, list, station.messages, QDateTime::currentMSecsSinceEpoch());
    });
    // Nullopt only when the cycle was ended, which nothing in a single measurement asks for.
    if (!readings)
        return kInterfaceSilent;
    if (station.link.answering())
        readSensorDetails(station, false);
    ReadingPrinter(options.format, cli, ReadingPrinter::Details::Sensor).print(*readings);
    if (!station.link.answering())
        return kInterfaceSilent;
    return std::all_of(readings->cbegin(), readings->cend(), trustworthy) ? kOk : kReadingFailed;
}

} // namespace quentaris::cli
