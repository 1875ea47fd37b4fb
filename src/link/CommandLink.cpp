#include "link/CommandLink.h"

#include "link/BusCommands.h"
#include "link/SerialPort.h"

namespace quentaris {

CommandLink::CommandLink(SerialPort& port, Clock& clock)
    : port_(port), clock_(clock),
      wakeOnBytes_(
          QObject::connect(&port_, &SerialPort::bytesArrived, &port_, [this] { clock_.wake(); })) {}

CommandLink::~CommandLink() {
    QObject::disconnect(wakeOnBytes_);
}

LinkAnswer CommandLink::SEND_COMMAND(quint8 command, quint8 parameter) {
    // A second transaction would share the receive buffer with the waiting one.
    if (ending_)
        return LinkAnswer::failed(LinkError::Ending);
    if (waiting_)
        return LinkAnswer::failed(LinkError::Busy);
    waiting_ = true;
    const LinkAnswer answer = transact(command, parameter);
    waiting_ = false;
    if (!ending_)
        answered_ = answer.ok();
    return answer;
}

bool CommandLink::answering() const {
    return answered_ && port_.isOpen();
}

LinkAnswer CommandLink::transact(quint8 command, quint8 parameter) {
    if (!port_.isOpen() && !port_.open())
        return LinkAnswer::failed(LinkError::OpenFailed);

    // Late answers and noise waiting from before must never become this frame's answer.
    while (port_.bytesWaiting() > 0) {
        // A read that takes nothing would keep the drain going forever.
        const std::optional<QByteArray> drained = port_.read();
        if (!drained || drained->isEmpty())
            return LinkAnswer::failed(LinkError::ReadFailed);
    }

    for (const quint8 byte : {bus::kFrameStart, command, parameter}) {
        if (!port_.write(QByteArray(1, static_cast<char>(byte))))
            return LinkAnswer::failed(LinkError::WriteFailed);
    }
    // One hand-over for the whole frame: one system call and one wake-up of the far end
    // instead of three, and on a USB adapter one transfer.
    if (!port_.flush())
        return LinkAnswer::failed(LinkError::WriteFailed);

    const Clock::Duration deadline = clock_.now() + kTimeout;
    while (port_.bytesWaiting() == 0) {
        clock_.waitUntil(deadline);
        if (ending_)
            return LinkAnswer::failed(LinkError::Ending);
        // The device went away while we waited: no answer can come.
        if (!port_.isOpen())
            return LinkAnswer::failed(LinkError::ReadFailed);
        if (clock_.now() >= deadline)
            break;
    }

    if (port_.bytesWaiting() == 0)
        return LinkAnswer::failed(LinkError::TimedOut);
    const std::optional<QByteArray> received = port_.read();
    if (!received || received->isEmpty())
        return LinkAnswer::failed(LinkError::ReadFailed);
    // Only the first byte answers; the rest goes with the next drain.
    return LinkAnswer::answered(static_cast<quint8>(received->at(0)));
}

void CommandLink::WAIT_ONE_SECOND() {
    wait(kTimeout);
}

void CommandLink::wait(Clock::Duration duration) {
    const Clock::Duration deadline = clock_.now() + duration;
    // Events run at least once; a program that is ending waits no further.
    do {
        clock_.waitUntil(ending_ ? clock_.now() : deadline);
    } while (!ending_ && clock_.now() < deadline);
}

void CommandLink::requestEnd() {
    ending_ = true;
    clock_.wake();
}

} // namespace quentaris
