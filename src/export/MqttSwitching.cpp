#include "export/MqttSwitching.h"

#include "export/MqttPublisher.h"
#include "history/SwitchValues.h"
#include "registry/Station.h"

#include <QDateTime>

namespace quentaris {

namespace {

QString whyNot(SwitchResult result) {
    switch (result) {
    case SwitchResult::Done:
        break;
    case SwitchResult::NotTaken:
        return QStringLiteral("the device did not take it; it still shows what it held");
    case SwitchResult::Unreadable:
        return QStringLiteral("no state of it passed its check (no such device on the bus, or "
                              "the cable loses bits)");
    case SwitchResult::BusNotReady:
        return QStringLiteral("the bus is not ready");
    }
    return {};
}

} // namespace

MqttSwitching::MqttSwitching(Station& station, MqttPublisher& publisher, QObject* parent)
    : QObject(parent), station_(station), publisher_(publisher) {
    connect(&publisher_, &MqttPublisher::switchCommanded, this, &MqttSwitching::carryOut);
}

void MqttSwitching::carryOut(const mqtt::SwitchCommand& command) {
    const QString output = command.romId + u'/' + command.quantity;
    const bool turnAsked = waiting_.contains(output);
    waiting_.insert(output, command);
    if (turnAsked)
        return;
    // From the event loop, never inside the broker socket's handler that brought the command:
    // the switch's waits run the loop, which may delete that socket's notifier.
    if (!station_.gate.post(this, [this, output] { switchNow(waiting_.take(output)); }))
        waiting_.remove(output);
}

void MqttSwitching::switchNow(const mqtt::SwitchCommand& command) {
    if (station_.link.ending())
        return;
    const SwitchOutcomeOf<OutputStates> switched =
        switchOutput(station_, command.romId, command.channel, command.on);
    if (switched.state) {
        Reading reading;
        reading.timeMs = QDateTime::currentMSecsSinceEpoch();
        reading.romId = command.romId;
        reading.verdict = ReadingOutcome::Checked;
        reading.values = switchValues(command.romId, *switched.state);
        publisher_.publishReadBack(reading);
    } else {
        publisher_.publishStateAgain(command.romId);
    }
    if (switched.result != SwitchResult::Done)
        Q_EMIT news(QStringLiteral("MQTT: %1 of %2 not switched %3: %4")
                        .arg(command.quantity, command.romId,
                             command.on ? QStringLiteral("on") : QStringLiteral("off"),
                             whyNot(switched.result)));
}

} // namespace quentaris
