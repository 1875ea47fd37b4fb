#include "link/CommandLink.h"

#include "link/Ds2480bAdapter.h"
#include "link/FrameAdapter.h"
#include "link/SerialPort.h"

namespace quentaris {

namespace {

std::unique_ptr<BusAdapter> adapterOf(InterfaceKind kind) {
    switch (kind) {
    case InterfaceKind::BusInterface:
        return std::make_unique<FrameAdapter>();
    case InterfaceKind::Ds2480b:
        return std::make_unique<Ds2480bAdapter>();
    }
    Q_UNREACHABLE();
}

} // namespace

CommandLink::CommandLink(SerialPort& port, Clock& clock, InterfaceKind kind)
    : port_(port), clock_(clock), adapter_(adapterOf(kind)), exchange_(port, clock, ending_),
      wakeOnBytes_(
          QObject::connect(&port_, &SerialPort::bytesArrived, &port_, [this] { clock_.wake(); })) {
    port_.setBaudRate(adapter_->baudRate());
}

CommandLink::~CommandLink() {
    QObject::disconnect(wakeOnBytes_);
}

bool CommandLink::openPort() {
    if (port_.isOpen())
        return true;
    port_.setBaudRate(adapter_->baudRate());
    if (!port_.open())
        return false;
    adapter_->portOpened();
    return true;
}

void CommandLink::closePort() {
    port_.close();
}

bool CommandLink::setPortNumber(int number) {
    return port_.setPortNumber(number);
}

void CommandLink::setKind(InterfaceKind kind) {
    if (kind == adapter_->kind())
        return;
    adapter_ = adapterOf(kind);
    port_.setBaudRate(adapter_->baudRate());
    adapter_->portOpened();
}

LinkAnswer CommandLink::SEND_COMMAND(quint8 command, quint8 parameter) {
    // A second transaction would share the receive buffer with the waiting one.
    if (ending_)
        return LinkAnswer::failed(LinkError::Ending);
    if (waiting_)
        return LinkAnswer::failed(LinkError::Busy);
    waiting_ = true;
    const LinkAnswer answer = openPort() ? adapter_->carryOut(exchange_, command, parameter)
                                         : LinkAnswer::failed(LinkError::OpenFailed);
    waiting_ = false;
    // An operation this interface cannot do says nothing of whether it answers; a wrong echo is
    // an answer.
    if (!ending_ && !(!answer.ok() && answer.error() == LinkError::Unsupported))
        answered_ = answer.ok() || answer.error() == LinkError::WrongEcho;
    return answer;
}

bool CommandLink::answering() const {
    return answered_ && port_.isOpen();
}

void CommandLink::WAIT_ONE_SECOND() {
    wait(kTimeout);
}

void CommandLink::wait(Clock::Duration duration) {
    exchange_.wait(duration);
}

void CommandLink::requestEnd() {
    ending_ = true;
    clock_.wake();
}

} // namespace quentaris
