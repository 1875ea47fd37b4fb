#include "cli/CliStation.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/RecordWriter.h"
#include "cli/StderrMessages.h"
#include "switches/SwitchOutputs.h"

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
    const int channel = options.switchChannel;
    // The options took only a DS2413's or a DS2408's id and one of its outputs.
    const SwitchModel model = switchModelOf(romId).value_or(SwitchModel{});
    SwitchOutcomeOf<OutputStates> switched;
    station.gate.run([&] { switched = switchOutput(station, romId, channel, options.switchOn); });
    const QString pio = model.outputNames.value(channel);
    const bool read = switched.state && channel < switched.state->size();
    const OutputState output = read ? switched.state->at(channel) : OutputState{};
    switch (switched.result) {
    case SwitchResult::Done:
        break;
    case SwitchResult::NotTaken:
        tellError(QStringLiteral("%1: PIO %2 did not take \"%3\"; it still shows what it held")
                      .arg(romId, pio, onOff(options.switchOn)));
        break;
    case SwitchResult::Unreadable:
        tellError(QStringLiteral("%1: no %2 answers with a state that passes its check; "
                                 "nothing was switched")
                      .arg(romId, model.deviceName));
        break;
    case SwitchResult::BusNotReady:
        break;
    }
    RecordWriter out(options.format,
                     {QStringLiteral("rom_id"), QStringLiteral("pio"), QStringLiteral("output"),
                      QStringLiteral("sensed"), QStringLiteral("result")});
    out.write({romId, pio, read ? QVariant(onOff(output.on)) : QVariant(),
               read ? QVariant(output.sensedHigh ? QStringLiteral("high") : QStringLiteral("low"))
                    : QVariant(),
               resultWord(switched.result)});
    out.flush();
    switch (switched.result) {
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
