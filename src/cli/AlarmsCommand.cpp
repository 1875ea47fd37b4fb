#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "sensors/AlarmSearch.h"
#include "sensors/ScratchpadCheck.h"
#include "sensors/SensorSettings.h"

namespace quentaris::cli {

int runAlarms(const CliOptions& options) {
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;

    Station& station = cli.station();
    std::optional<QList<SensorInAlarm>> found;
    station.gate.run([&] { found = findSensorsInAlarm(station); });
    // The search has told why it stopped.
    if (!found)
        return kInterfaceSilent;

    RecordWriter out(options.format,
                     {QStringLiteral("rom_id"), QStringLiteral("celsius"), QStringLiteral("th"),
                      QStringLiteral("tl"), QStringLiteral("comment")});
    const QString degrees = QString::fromUtf8("\u00B0C");
    for (const SensorInAlarm& sensor : *found) {
        const std::optional<double> celsius = readingCelsius(sensor.romId, sensor.scratchpad);
        const std::optional<SensorSettings> limits =
            scratchpadSettings(sensor.romId, sensor.scratchpad);
        out.write({sensor.romId, celsius ? QVariant(*celsius) : QVariant(),
                   limits ? QVariant(limits->alarmHigh) : QVariant(),
                   limits ? QVariant(limits->alarmLow) : QVariant(), cli.commentOf(sensor.romId)},
                  {{}, degrees, degrees, degrees});
    }
    out.flush();
    return kOk;
}

} // namespace quentaris::cli
