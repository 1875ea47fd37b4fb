#include "link/QtSerialPort.h"

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

namespace quentaris {

namespace {

constexpr qint32 kBaudRate = 4800;

// Bytes the driver holds that the port object has not taken in yet: they arrive in its buffer
// only when the event loop runs, and a drain must see them too.
qint64 bytesInDriver(const QSerialPort& port) {
#ifdef Q_OS_UNIX
    int count = 0;
    if (::ioctl(port.handle(), FIONREAD, &count) == 0)
        return count;
#else
    Q_UNUSED(port);
#endif
    return 0;
}

} // namespace

QtSerialPort::QtSerialPort(PortMap portMap, QObject* parent)
    : SerialPort(parent), portMap_(std::move(portMap)) {
    port_.setBaudRate(kBaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    connect(&port_, &QSerialPort::readyRead, this, &SerialPort::bytesArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

bool QtSerialPort::isOpen() const {
    return port_.isOpen();
}

bool QtSerialPort::open() {
    if (port_.isOpen())
        return true;
    const std::optional<QString> path = portMap_.devicePath(number_);
    if (!path)
        return false;
    port_.setPortName(*path);
    if (!port_.open(QIODevice::ReadWrite))
        return false;
    // Pseudo-terminals have no modem lines: a refusal here is no reason to fail the open.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clearError();
    vanished_ = false;
    return true;
}

void QtSerialPort::close() {
    // Closing a closed QSerialPort reports an error; callers may close twice.
    if (port_.isOpen())
        port_.close();
    vanished_ = false;
}

bool QtSerialPort::setPortNumber(int number) {
    if (port_.isOpen() || number < 1)
        return false;
    number_ = number;
    return true;
}

QString QtSerialPort::settings() const {
    return QStringLiteral("%1,n,8,1").arg(kBaudRate);
}

qint64 QtSerialPort::bytesWaiting() const {
    if (!port_.isOpen())
        return 0;
    return port_.bytesAvailable() + bytesInDriver(port_);
}

std::optional<QByteArray> QtSerialPort::read() {
    if (!usable())
        return std::nullopt;
    // Without this a drain would miss bytes the event loop has not delivered yet; failing
    // here keeps a drain from looping on a count that no read can lower.
    if (bytesInDriver(port_) > 0 && !port_.waitForReadyRead(0)) {
        closeIfVanished();
        return std::nullopt;
    }
    return port_.readAll();
}

bool QtSerialPort::write(const QByteArray& bytes) {
    if (!usable())
        return false;
    if (port_.write(bytes) != bytes.size()) {
        closeIfVanished();
        return false;
    }
    return true;
}

bool QtSerialPort::flush() {
    if (!usable())
        return false;
    // QSerialPort holds written bytes until its event loop runs; the answer time-out starts
    // when this returns, so they must be with the driver by then.
    while (port_.bytesToWrite() > 0) {
        if (!port_.flush()) {
            closeIfVanished();
            return false;
        }
    }
    return true;
}

bool QtSerialPort::usable() {
    closeIfVanished();
    return port_.isOpen();
}

void QtSerialPort::closeIfVanished() {
    if (vanished_)
        close();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // The device is gone (unplugged, pseudo-terminal closed); the next read or write reports
    // it and closes the port so that the next open is a fresh attempt.
    if (error == QSerialPort::ResourceError)
        vanished_ = true;
}

} // namespace quentaris
