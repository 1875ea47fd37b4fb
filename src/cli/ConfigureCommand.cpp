#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/SensorDetails.h"
#include "cli/SlaveSelection.h"
#include "humidity/Ds2438Monitor.h"
#include "registry/VoltageMonitors.h"
#include "sensors/SensorFamily.h"
#include "sensors/SensorSettings.h"

namespace quentaris::cli {

namespace {

QString resultWord(SettingResult result) {
    switch (result) {
    case SettingResult::Done:
        return QStringLiteral("done");
    case SettingResult::NotTaken:
        return QStringLiteral("not taken");
    case SettingResult::Unreadable:
        return QStringLiteral("unreadable");
    case SettingResult::BusNotReady:
        return QStringLiteral("unreached");
    }
    Q_UNREACHABLE();
}

// The sensor's own settings with those given on the command line over them; the message that
// says what is wrong instead when they would not do.
std::optional<SensorSettings> settingsFor(const CliOptions& options, const SensorSettings& own,
                                          QString& problem) {
    const SensorSettings wanted{options.alarmHigh.value_or(own.alarmHigh),
                                options.alarmLow.value_or(own.alarmLow),
                                options.resolution.value_or(own.resolutionBits)};
    const SettingsInput input = settingsFromTexts(
        QString::number(wanted.alarmHigh), QString::number(wanted.alarmLow), wanted.resolutionBits);
    problem = input.problem;
    return input.settings;
}

// Whether each DS2438 named gives a humidity: a setting of this program, which no device holds.
int configureHumidity(const CliOptions& options) {
    for (const QString& romId : options.romIds) {
        if (!isDs2438(romId)) {
            tellError(QStringLiteral("%1 is no DS2438 (family 26)").arg(romId));
            return kUsage;
        }
    }
    QSet<QString> voltageMonitors = readVoltageMonitors(options.folder);
    for (const QString& romId : options.romIds) {
        if (*options.humidity)
            voltageMonitors.remove(romId);
        else
            voltageMonitors.insert(romId);
    }
    const bool saved = saveVoltageMonitors(options.folder, voltageMonitors);
    if (!saved)
        tellError(QStringLiteral("%1 cannot be written").arg(voltageMonitorsPath(options.folder)));
    RecordWriter out(options.format, {QStringLiteral("rom_id"), QStringLiteral("humidity"),
                                      QStringLiteral("result")});
    for (const QString& romId : options.romIds)
        out.write({romId, *options.humidity ? QStringLiteral("on") : QStringLiteral("off"),
                   saved ? QStringLiteral("done") : QStringLiteral("not saved")});
    out.flush();
    return saved ? kOk : kFileError;
}

} // namespace

int runConfigure(const CliOptions& options) {
    if (options.humidity)
        return configureHumidity(options);
    for (const QString& romId : options.romIds) {
        if (!sensorRegisterUnit(romId)) {
            tellError(
                QStringLiteral("%1 is no temperature sensor (families 10, 22, 28)").arg(romId));
            return kUsage;
        }
    }
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    if (const int chosen = chooseSlaves(cli, options.romIds); chosen != kOk)
        return chosen;

    Station& station = cli.station();
    SlaveTable& table = station.table;
    RecordWriter out(options.format,
                     {QStringLiteral("rom_id"), QStringLiteral("resolution"), QStringLiteral("th"),
                      QStringLiteral("tl"), QStringLiteral("result"), QStringLiteral("message")});
    int exitCode = kOk;
    station.gate.run([&] {
        // Every sensor's settings are read and checked before any is written: values refused for
        // one sensor change none.
        struct Planned {
            int row;
            QString romId;
            SensorSettings settings;
        };
        QList<Planned> planned;
        bool refused = false;
        for (int row = 0; row < SlaveTable::kRowCount && table.inUse(row); ++row) {
            const QString romId = table.SLAVE_ROM[row];
            // What is not given keeps the sensor's own value, read first.
            const std::optional<SensorSettings> own = readSensorSettings(station, romId);
            if (!own) {
                out.write({romId,
                           {},
                           {},
                           {},
                           resultWord(SettingResult::BusNotReady),
                           QStringLiteral("scratchpad not read")});
                exitCode = station.link.answering() ? kSettingNotTaken : kInterfaceSilent;
                if (!station.link.answering())
                    return;
                continue;
            }
            QString problem;
            const std::optional<SensorSettings> settings = settingsFor(options, *own, problem);
            if (!settings) {
                tellError(romId + QStringLiteral(": ") + problem);
                refused = true;
                continue;
            }
            planned.append({row, romId, *settings});
        }
        if (refused) {
            tellError(QStringLiteral("no sensor was changed"));
            exitCode = kUsage;
            return;
        }
        for (const auto& [row, romId, settings] : planned) {
            // A DS18S20 converts at its one resolution; its TH and TL are written all the same.
            const bool fixedResolution = options.resolution && !takesResolution(romId);
            if (fixedResolution)
                tellError(romId + QStringLiteral(": a DS18S20 has a fixed resolution (1/2 °C); "
                                                 "only TH and TL are written"));
            const SettingOutcome outcome = applySensorSettings(station, romId, settings);
            if (outcome.result == SettingResult::BusNotReady) {
                exitCode = kInterfaceSilent;
                out.write({romId, {}, {}, {}, resultWord(outcome.result), {}});
                return;
            }
            if (outcome.result != SettingResult::Done) {
                tellError(romId + QStringLiteral(": ") + outcome.message);
                if (exitCode == kOk)
                    exitCode = kSettingNotTaken;
            }
            const std::optional<SensorSettings> read =
                scratchpadSettings(romId, table.SLAVE_SCRATCHPAD[row]);
            out.write({romId, resolutionField(table, row),
                       read ? QVariant(read->alarmHigh) : QVariant(),
                       read ? QVariant(read->alarmLow) : QVariant(),
                       fixedResolution && outcome.result == SettingResult::Done
                           ? QStringLiteral("fixed")
                           : resultWord(outcome.result),
                       outcome.message},
                      {{},
                       QStringLiteral("bit"),
                       QString::fromUtf8("\u00B0C"),
                       QString::fromUtf8("\u00B0C")});
        }
    });
    out.flush();
    return exitCode;
}

} // namespace quentaris::cli
