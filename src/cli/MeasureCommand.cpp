#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/QuietViews.h"
#include "cli/ReadingPrinter.h"
#include "cli/SlaveSelection.h"
#include "history/MeasuringCycle.h"

#include <QDateTime>
#include <algorithm>

namespace quentaris::cli {

int runMeasure(const CliOptions& options) {
    CliStation cli(options);
    cli.loadConfiguration();
    if (const int opened = cli.openPort(); opened != kOk)
        return opened;
    if (const int checked = cli.checkBus(); checked != kOk)
        return checked;
    if (const int chosen = chooseSlaves(cli, options.romIds); chosen != kOk)
        return chosen;

    Station& station = cli.station();
    QuietListRenderer list;
    std::optional<QList<Reading>> readings;
    station.gate.run([&] {
        readings =
            runMeasuringCycle(station, list, station.messages, QDateTime::currentMSecsSinceEpoch());
    });
    // Nullopt only when the cycle was ended, which nothing in a single measurement asks for.
    if (!readings)
        return kInterfaceSilent;
    ReadingPrinter(options.format, cli).print(*readings);
    if (!station.link.answering())
        return kInterfaceSilent;
    return std::all_of(readings->cbegin(), readings->cend(), trustworthy) ? kOk : kReadingFailed;
}

} // namespace quentaris::cli
