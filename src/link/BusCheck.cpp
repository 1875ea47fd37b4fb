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
};

// A transaction that fails counts as a wrong answer for its step.
constexpr CheckStep kSteps[] = {
    {bus::kEcho, bus::kEchoAnswer, "INTERFACE antwortet nicht !"},
    {bus::kLineTest, bus::kLineFree, "Kurzschluss gegen GND ?"},
    {bus::kResetPresence, bus::kPresence, "SLAVE antwortet nicht !"},
};

} // namespace

quint8 BUS_CHECK(CommandLink& link, MessageSink& messages) {
    SerialPort& port = link.port();
    if (!port.isOpen())
        port.open();
    if (!port.isOpen()) {
        messages.showMessage(QStringLiteral("COM PORT kann nicht geöffnet werden"));
        return 0;
    }
    for (const CheckStep& step : kSteps) {
        if (!link.SEND_COMMAND(step.command, 0).is(step.passingAnswer)) {
            // A program on its way out has nobody left to tell.
            if (!link.ending())
                messages.showMessage(QString::fromUtf8(step.message));
            return 0;
        }
    }
    return 1;
}

} // namespace quentaris
