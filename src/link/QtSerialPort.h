#pragma once

#include "link/PortMap.h"
#include "link/SerialPort.h"

#include <QSerialPort>

namespace quentaris {

// The serial port on a real device or pseudo-terminal: 4800 baud unless set otherwise, 8 data
// bits, no parity, 1 stop bit, no flow control, DTR and RTS on.
class QtSerialPort final : public SerialPort {
    Q_OBJECT
public:
    // Why the last open failed.
    enum class OpenFailure {
        None,             // the last open succeeded, or none failed yet
        NoDevice,         // the port number names no device
        Missing,          // the device (or a ports/ link's target) does not exist
        PermissionDenied, // the user may not open the device
        InUse,            // another program holds the device
        Refused,          // anything else, e.g. not a serial device
    };

    explicit QtSerialPort(PortMap portMap, QObject* parent = nullptr);

    bool isOpen() const override;
    // An open port holds an exclusive lock on its device, which root cannot override either.
    // Opened through a ports/ link, it opens through that link alone until closed or given
    // another number: a device that vanished with its link is reopened once the link is back.
    bool open() override;
    void close() override;
    OpenFailure openFailure() const { return openFailure_; }
    // The device path and the reason of the last failed open; for permission, the group to join.
    QString openFailureText() const override { return openFailureText_; }

    int portNumber() const override { return number_; }
    bool setPortNumber(int number) override;

    qint32 baudRate() const override { return baudRate_; }
    bool setBaudRate(qint32 baud) override;
    bool sendBreak() override;
    qint64 bytesWaiting() const override;
    std::optional<QByteArray> read() override;
    bool write(const QByteArray& bytes) override;
    bool flush() override;

    // The configured flags; pseudo-terminals have no modem lines to read back.
    bool dtrEnabled() const override { return true; }
    bool rtsEnabled() const override { return true; }

private:
    // Closes the device; the next open still goes through the link it was opened through.
    void shut();
    // Closes a port whose device vanished; true when the port can be used.
    bool failOpen(OpenFailure failure, const QString& text);
    bool usable();
    void closeIfVanished();
    void onError(QSerialPort::SerialPortError error);
    // Hands the queued bytes to the driver; false when it refused them.
    bool writeQueued();

    PortMap portMap_;
    QSerialPort port_;
    QByteArray queued_;
    int number_ = 1;
    qint32 baudRate_ = 4800;
    bool vanished_ = false;
    // The port was last opened through its ports/ link.
    bool keptLink_ = false;
    OpenFailure openFailure_ = OpenFailure::None;
    QString openFailureText_;
};

} // namespace quentaris
