#include "link/QtSerialPort.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quentaris {

namespace {

// Long enough for a DS2480B to see start polarity in place of a stop bit at 9600 baud.
constexpr std::chrono::milliseconds kBreakTime{2};
// How long a full driver buffer may hold back a frame before the write counts as failed.
constexpr int kWriteRoomMs = 1000;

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

#ifdef Q_OS_UNIX
// The exclusive lock every open port holds on its device. Unlike TIOCEXCL it binds root too, and
// unlike a lock file it goes away with the process.
bool lockDevice(int descriptor) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

enum class Probe { Held, Free, Denied, Missing, Unopenable };

// What a descriptor of our own finds at the device after the port would not open: Qt's refusal
// does not tell a held device from one we may not open.
Probe probeDevice(const QString& path) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        switch (errno) {
        case EBUSY: // the holder set TIOCEXCL
            return Probe::Held;
        case EACCES:
        case EPERM:
            return Probe::Denied;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return Probe::Missing;
        default:
            return Probe::Unopenable;
        }
    }
    const bool held = !lockDevice(descriptor) && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held ? Probe::Held : Probe::Free;
}

// The device's group when its members may read and write it, as dialout's may a serial port.
std::optional<QString> accessGroup(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        (status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return std::nullopt;
    const group* entry = ::getgrgid(status.st_gid);
    if (!entry)
        return std::nullopt;
    return QString::fromLocal8Bit(entry->gr_name);
}
#endif

// Why the device at `path` refused to open.
QtSerialPort::OpenFailure failureAt(const QSerialPort& port, const QString& path) {
    using OpenFailure = QtSerialPort::OpenFailure;
#ifdef Q_OS_UNIX
    switch (probeDevice(path)) {
    case Probe::Held:
        return OpenFailure::InUse;
    case Probe::Free:
        // We may open the device ourselves, so Qt's permission error came from the lock file of a
        // program that holds no lock of ours.
        return port.error() == QSerialPort::PermissionError ? OpenFailure::InUse
                                                            : OpenFailure::Refused;
    case Probe::Denied:
        return OpenFailure::PermissionDenied;
    case Probe::Missing:
        return OpenFailure::Missing;
    case Probe::Unopenable:
        return OpenFailure::Refused;
    }
    Q_UNREACHABLE();
#else
    Q_UNUSED(path);
    // Windows opens serial ports exclusively and refuses a second opener access.
    switch (port.error()) {
    case QSerialPort::PermissionError:
        return OpenFailure::InUse;
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::Missing;
    default:
        return OpenFailure::Refused;
    }
#endif
}

// The text for the user below "COM PORT kann nicht geöffnet werden".
QString failureText(QtSerialPort::OpenFailure failure, const QSerialPort& port,
                    const QString& path) {
    using OpenFailure = QtSerialPort::OpenFailure;
    switch (failure) {
    case OpenFailure::Missing: {
        const QFileInfo entry(path);
        if (entry.isSymLink())
            return QStringLiteral("Gerät %1 nicht vorhanden (%2 zeigt darauf)")
                .arg(entry.symLinkTarget(), path);
        return QStringLiteral("Gerät %1 nicht vorhanden").arg(path);
    }
    case OpenFailure::PermissionDenied: {
#ifdef Q_OS_UNIX
        if (const std::optional<QString> group = accessGroup(path))
            return QStringLiteral("Keine Berechtigung für %1: das Gerät gehört der Gruppe %2.\n"
                                  "Abhilfe: sudo usermod -aG %2 $USER, danach neu anmelden.")
                .arg(path, *group);
#endif
        return QStringLiteral("Keine Berechtigung für %1").arg(path);
    }
    case OpenFailure::InUse:
        return QStringLiteral("%1 wird von einem anderen Programm benutzt").arg(path);
    case OpenFailure::None:
    case OpenFailure::NoDevice:
    case OpenFailure::Refused:
        break;
    }
    return path + QStringLiteral(": ") + port.errorString();
}

} // namespace

QtSerialPort::QtSerialPort(PortMap portMap, QObject* parent)
    : SerialPort(parent), portMap_(std::move(portMap)) {
    port_.setBaudRate(baudRate_);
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
    const bool throughLink = keptLink_ || portMap_.hasLink(number_);
    const std::optional<QString> path = portMap_.devicePath(number_, throughLink);
    if (!path)
        return failOpen(OpenFailure::NoDevice,
                        QStringLiteral("COM%1 ist kein Gerät zugeordnet").arg(number_));
    port_.setPortName(*path);
    if (!port_.open(QIODevice::ReadWrite)) {
        const OpenFailure failure = failureAt(port_, *path);
        return failOpen(failure, failureText(failure, port_, *path));
    }
#ifdef Q_OS_UNIX
    if (!lockDevice(port_.handle())) {
        port_.close();
        return failOpen(OpenFailure::InUse, failureText(OpenFailure::InUse, port_, *path));
    }
#endif
    // Pseudo-terminals have no modem lines: a refusal here is no reason to fail the open.
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    port_.clearError();
    vanished_ = false;
    keptLink_ = throughLink;
    openFailure_ = OpenFailure::None;
    openFailureText_.clear();
    return true;
}

bool QtSerialPort::failOpen(OpenFailure failure, const QString& text) {
    openFailure_ = failure;
    openFailureText_ = text;
    return false;
}

void QtSerialPort::close() {
    shut();
    // Whoever closes on purpose opens afresh, on whichever device the number names then.
    keptLink_ = false;
}

void QtSerialPort::shut() {
    // Closing a closed QSerialPort reports an error; callers may close twice.
    if (port_.isOpen())
        port_.close();
    queued_.clear();
    vanished_ = false;
}

bool QtSerialPort::setPortNumber(int number) {
    if (port_.isOpen() || number < 1)
        return false;
    number_ = number;
    keptLink_ = false;
    return true;
}

bool QtSerialPort::setBaudRate(qint32 baud) {
    if (!port_.setBaudRate(baud))
        return false;
    baudRate_ = baud;
    return true;
}

bool QtSerialPort::sendBreak() {
    if (!usable() || !port_.setBreakEnabled(true))
        return false;
    std::this_thread::sleep_for(kBreakTime);
    return port_.setBreakEnabled(false);
}

qint64 QtSerialPort::bytesWaiting() const {
    if (!port_.isOpen())
        return 0;
    return port_.bytesAvailable() + bytesInDriver(port_);
}

std::optional<QByteArray> QtSerialPort::read() {
    if (!usable())
        return std::nullopt;
    // Bytes the event loop took in need no system call; the driver's come with the next read.
    if (port_.bytesAvailable() > 0)
        return port_.readAll();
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
    queued_ += bytes;
    return true;
}

bool QtSerialPort::flush() {
    if (!usable())
        return false;
    const bool written = writeQueued();
    queued_.clear();
    closeIfVanished();
    return written;
}

#ifdef Q_OS_UNIX
bool QtSerialPort::writeQueued() {
    // Straight to the driver: QSerialPort's own write queue would wake the event loop twice more
    // per frame, and the interface's answer waits for every wake.
    qsizetype done = 0;
    while (done < queued_.size()) {
        const ssize_t written =
            ::write(port_.handle(), queued_.constData() + done, size_t(queued_.size() - done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd room{port_.handle(), POLLOUT, 0};
            if (::poll(&room, 1, kWriteRoomMs) == 1 && (room.revents & POLLOUT) != 0)
                continue;
            return false;
        }
        // The device is gone (unplugged, pseudo-terminal closed).
        vanished_ = true;
        return false;
    }
    return true;
}
#else
bool QtSerialPort::writeQueued() {
    if (port_.write(queued_) != queued_.size())
        return false;
    // QSerialPort holds written bytes until its event loop runs; the answer time-out starts
    // when this returns, so they must be with the driver by then.
    while (port_.bytesToWrite() > 0) {
        if (!port_.flush())
            return false;
    }
    return true;
}
#endif

bool QtSerialPort::usable() {
    closeIfVanished();
    return port_.isOpen();
}

void QtSerialPort::closeIfVanished() {
    if (vanished_)
        shut();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
    // The device is gone (unplugged, pseudo-terminal closed); the next read or write reports
    // it and closes the port so that the next open is a fresh attempt.
    if (error == QSerialPort::ResourceError)
        vanished_ = true;
}

} // namespace quentaris
