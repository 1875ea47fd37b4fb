#include "sim/SimulatedPort.h"

#include "sim/SerialDevice.h"
#include "sim/VirtualClock.h"

#include <QPointer>

namespace quentaris::sim {

SimulatedPort::SimulatedPort(SerialDevice& device, VirtualClock& clock, QObject* parent)
    : SerialPort(parent), device_(device), clock_(clock), baudRate_(device.baudRate()) {}

bool SimulatedPort::open() {
    if (open_)
        return true;
    if (vanished_ || (openable_ && !openable_->contains(portNumber_)))
        return false;
    open_ = true;
    return true;
}

void SimulatedPort::close() {
    open_ = false;
    queued_.clear();
    received_.clear();
}

bool SimulatedPort::setPortNumber(int number) {
    if (open_ || number < 1)
        return false;
    portNumber_ = number;
    return true;
}

bool SimulatedPort::setBaudRate(qint32 baud) {
    baudRate_ = baud;
    return true;
}

bool SimulatedPort::sendBreak() {
    if (!open_ || vanished_)
        return false;
    device_.masterReset();
    return true;
}

std::optional<QByteArray> SimulatedPort::read() {
    if (!open_ || vanished_)
        return std::nullopt;
    return std::exchange(received_, {});
}

bool SimulatedPort::write(const QByteArray& bytes) {
    if (!open_ || vanished_)
        return false;
    queued_ += bytes;
    return true;
}

bool SimulatedPort::flush() {
    if (!open_ || vanished_)
        return false;
    const QByteArray written = std::exchange(queued_, {});
    // Bytes at another rate than the device listens at are framing errors to it, and so are its
    // answers to the port.
    if (!inStep())
        return true;
    const QByteArray answer = device_.receive(written);
    if (answer.isEmpty() || !inStep())
        return true;
    if (answerDelay_.count() == 0)
        deliver(answer);
    else
        clock_.schedule(clock_.now() + answerDelay_, [port = QPointer(this), answer] {
            if (port)
                port->deliver(answer);
        });
    return true;
}

bool SimulatedPort::inStep() const {
    return baudRate_ == device_.baudRate() && baudRate_ <= fastestLineRate_.value_or(baudRate_);
}

void SimulatedPort::injectNoise(const QByteArray& bytes) {
    deliver(bytes);
}

void SimulatedPort::deliver(const QByteArray& bytes) {
    // A closed port or a vanished device receives nothing.
    if (!open_ || vanished_)
        return;
    received_ += bytes;
    Q_EMIT bytesArrived();
}

} // namespace quentaris::sim
