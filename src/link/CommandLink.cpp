#include "link/CommandLink.h"

#include "link/Ds2480bAdapter.h"
#include "link/FrameAdapter.h"
#include "link/SerialPort.h"

#include <algorithm>

namespace quentaris {

namespace {

std::unique_ptr<BusAdapter> adapterOf(InterfaceKind kind, qint32 fastestBaudRate) {
    switch (kind) {
    case InterfaceKind::BusInterface:
        return std::make_unique<FrameAdapter>();
    case InterfaceKind::Ds2480b:
        return std::make_unique<Ds2480bAdapter>(fastestBaudRate);
    }
    Q_UNREACHABLE();
}

} // namespace

CommandLink::CommandLink(SerialPort& port, Clock& clock, InterfaceKind kind)
    : port_(port), clock_(clock), adapter_(adapterOf(kind, fastestBaudRate_)),
      exchange_(port, clock, ending_),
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
    if (kind != adapter_->kind())
        useAdapter(kind);
}

void CommandLink::setFastestBaudRate(qint32 baud) {
    fastestBaudRate_ = baud;
    useAdapter(adapter_->kind());
}

void CommandLink::useAdapter(InterfaceKind kind) {
    adapter_ = adapterOf(kind, fastestBaudRate_);
    port_.setBaudRate(adapter_->baudRate());
    adapter_->portOpened();
}

template <typename Outcome, typename Operation> Outcome CommandLink::transact(Operation operation) {
    // A second transaction would share the receive buffer with the waiting one.
    if (ending_)
        return Outcome::failed(LinkError::Ending);
    if (waiting_)
        return Outcome::failed(LinkError::Busy);
    waiting_ = true;
    const Outcome outcome = openPort() ? operation() : Outcome::failed(LinkError::OpenFailed);
    waiting_ = false;
    // An operation this interface cannot do says nothing of whether it answers; a wrong echo is
    // an answer.
    if (!ending_ && !(!outcome.ok() && outcome.error() == LinkError::Unsupported))
        answered_ = outcome.ok() || outcome.error() == LinkError::WrongEcho;
    return outcome;
}

LinkAnswer CommandLink::SEND_COMMAND(quint8 command, quint8 parameter) {
    return transact<LinkAnswer>([&] { return adapter_->carryOut(exchange_, command, parameter); });
}

LinkBytes CommandLink::exchangeBytes(const ByteRun& run) {
    if (!std::ranges::all_of(run, &ByteOperation::isByte))
        return LinkBytes::failed(LinkError::Unsupported);
    return transact<LinkBytes>([&] { return adapter_->carryOutBytes(exchange_, run); });
}

LinkSearchPass CommandLink::searchPass(quint8 command, const SearchDirections& directions) {
    return transact<LinkSearchPass>(
        [&] { return adapter_->searchPass(exchange_, command, directions); });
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
