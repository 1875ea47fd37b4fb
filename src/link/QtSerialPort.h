#pragma once

#include "link/PortMap.h"
#include "link/SerialPort.h"

#include <QSerialPort>

namespace quentaris {

// The serial port on a real device or pseudo-terminal, at the bus interface's line settings:
// 4800 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS on.
class QtSerialPort final : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(PortMap portMap, QObject* parent = nullptr);

    bool isOpen() const override;
    bool open() override;
    void close() override;

    int portNumber() const override { return number_; }
    bool setPortNumber(int number) override;

    QString settings() const override;
    qint64 bytesWaiting() const override;
    std::optional<QByteArray> read() override;
    bool write(const QByteArray& bytes) override;
    bool flush() override;

    // The configured flags; pseudo-terminals have no modem lines to read back.
    bool dtrEnabled() const override { return true; }
    bool rtsEnabled() const override { return true; }

private:
    // Closes a port whose device vanished; true when the port can be used.
    bool usable();
    void closeIfVanished();
    void onError(QSerialPort::SerialPortError error);

    PortMap portMap_;
    QSerialPort port_;
    int number_ = 1;
    bool vanished_ = false;
};

} // namespace quentaris
