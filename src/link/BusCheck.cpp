#include "link/BusCheck.h"

#include "link/BusCommands.h"
#include "link/CommandLink.h"
#include "link/MessageSink.h"
#include "link/SerialPort.h"

namespace quentaris {

namespace {

struct CheckStep {
    quint8 command;
    quint8 passingAnswer;
    const char* message;
    BusCheckResult failure;
};

constexpr CheckStep kSteps[] = {
    {bus::kEcho, bus::kEchoAnswer, "INTERFACE antwortet nicht !", BusCheckResult::InterfaceSilent},
    {bus::kLineTest, bus::kLineFree, "Kurzschluss gegen GND ?", BusCheckResult::Shorted},
    {bus::kResetPresence, bus::kPresence, "SLAVE antwortet nicht !", BusCheckResult::NoPresence},
};

BusCheckResult noAnswerResult(LinkError error) {
    return error == LinkError::OpenFailed ? BusCheckResult::PortNotOpen
                                          : BusCheckResult::InterfaceSilent;
}

// A transaction without an answer says nothing of the line or the slaves: silence is no short
// and no presence pulse, but an interface that stopped answering or went away.
QString noAnswerMessage(LinkError error, const SerialPort& port) {
    if (error == LinkError::OpenFailed)
        return portOpenFailedMessage(port);
    if (error == LinkError::WrongEcho)
        return QStringLiteral("Byte nicht auf dem Bus: Kollision oder Kurzschluss ?");
    return QStringLiteral("INTERFACE antwortet nicht !");
}

} // namespace

BusCheckResult checkBus(CommandLink& link, MessageSink& messages) {
    if (!link.openPort()) {
        messages.showMessage(portOpenFailedMessage(link.port()));
        return BusCheckResult::PortNotOpen;
    }
    for (const CheckStep& step : kSteps) {
        const LinkAnswer answer = link.SEND_COMMAND(step.command, 0);
        if (answer.is(step.passingAnswer))
            continue;
        // A program on its way out has nobody left to tell.
        if (link.ending())
            return BusCheckResult::Ending;
        if (answer.ok()) {
            messages.showMessage(QString::fromUtf8(step.message));
            return step.failure;
        }
        messages.showMessage(noAnswerMessage(answer.error(), link.port()));
        return noAnswerResult(answer.error());
    }
    return BusCheckResult::Ready;
}

quint8 BUS_CHECK(CommandLink& link, MessageSink& messages) {
    return checkBus(link, messages) == BusCheckResult::Ready ? 1 : 0;
}

QString portOpenFailedMessage(const SerialPort& port) {
    const QString reason = port.openFailureText();
    const QString fixed = QStringLiteral("COM PORT kann nicht geöffnet werden");
    return reason.isEmpty() ? fixed : fixed + QLatin1Char('\n') + reason;
}

bool interfaceAnswers(CommandLink& link) {
    return link.SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer);
}

std::optional<InterfaceKind> findInterface(CommandLink& link) {
    const InterfaceKind own = link.kind();
    const InterfaceKind other =
        own == InterfaceKind::BusInterface ? InterfaceKind::Ds2480b : InterfaceKind::BusInterface;
    for (const InterfaceKind kind : {own, other}) {
        if (link.ending())
            break;
        link.setKind(kind);
        if (interfaceAnswers(link))
            return kind;
    }
    link.setKind(own);
    return std::nullopt;
}

namespace {

template <typename Value>
std::optional<Value> valueOrTell(CommandLink& link, MessageSink& messages,
                                 const LinkOutcome<Value>& outcome) {
    if (outcome.ok())
        return outcome.value();
    tellLinkFailure(link, messages, outcome.error());
    return std::nullopt;
}

} // namespace

std::optional<quint8> sendOrTell(CommandLink& link, MessageSink& messages, quint8 command,
                                 quint8 parameter) {
    return valueOrTell<quint8>(link, messages, link.SEND_COMMAND(command, parameter));
}

std::optional<QByteArray> exchangeBytesOrTell(CommandLink& link, MessageSink& messages,
                                              const ByteRun& run) {
    return valueOrTell(link, messages, link.exchangeBytes(run));
}

void tellLinkFailure(CommandLink& link, MessageSink& messages, LinkError error) {
    if (!link.ending())
        messages.showMessage(noAnswerMessage(error, link.port()));
}

} // namespace quentaris
