#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/RecordWriter.h"
#include "cli/StderrMessages.h"
#include "switches/Ds2413Switch.h"

namespace quentaris::cli {

namespace {

QString resultWord(SwitchResult result) {
    switch (result) {
    case SwitchResult::Done:
        return QStringLiteral("done");
    case SwitchResult::NotTaken:
        return QStringLiteral("not taken");
    case SwitchResult::Unreadable:
        return QStringLiteral("unreadable");
    case SwitchResult::BusNotReady:
        return QStringLiteral("unreached");
    }
    Q_UNREACHABLE();
}

QString onOff(bool on) {
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

int runSwitch(const CliOptions& options) {
    const QString& romId = options.romIds.constFirst();
    CliStation cli(options);
    if (const int ready = cli.openCheckedBus(); ready != kOk)
        return ready;
    Station& station = cli.station();
    SwitchOutcome outcome;
    station.gate.run(
        [&] { outcome = switchDs2413(station, romId, options.switchChannel, options.switchOn); });
    const int channel = options.switchChannel;
    const QString pio = QChar(u'A' + channel);
    switch (outcome.result) {
    case SwitchResult::Done:
        break;
    case SwitchResult::NotTaken:
        tellError(QStringLiteral("%1: PIO %2 did not take \"%3\"; it still shows what it held")
                      .arg(romId, pio, onOff(options.switchOn)));
        break;
    case SwitchResult::Unreadable:
        tellError(QStringLiteral("%1: no DS2413 answers with a status that passes its check; "
                                 "nothing was switched")
                      .arg(romId));
        break;
    case SwitchResult::BusNotReady:
        break;
    }
    RecordWriter out(options.format,
                     {QStringLiteral("rom_id"), QStringLiteral("pio"), QStringLiteral("output"),
                      QStringLiteral("sensed"), QStringLiteral("result")});
    const std::optional<Ds2413State>& state = outcome.state;
    out.write({romId, pio, state ? QVariant(onOff(state->outputOn[channel])) : QVariant(),
               state ? QVariant(state->sensedHigh[channel] ? QStringLiteral("high")
                                                           : QStringLiteral("low"))
                     : QVariant(),
               resultWord(outcome.result)});
    out.flush();
    switch (outcome.result) {
    case SwitchResult::Done:
        return kOk;
    case SwitchResult::NotTaken:
        return kSettingNotTaken;
    case SwitchResult::Unreadable:
        return kReadingFailed;
    case SwitchResult::BusNotReady:
        return kInterfaceSilent;
    }
    Q_UNREACHABLE();
}

} // namespace quentaris::cli
