#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace quentaris {

// The serial port the command link talks through: exactly the operations the system uses.
// Reads of state (open, number, settings, bytes waiting, DTR/RTS) never fail, open or closed.
class SerialPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOpen() const = 0;
    // Opens on the current port number with the fixed line settings; false leaves it closed.
    virtual bool open() = 0;
    virtual void close() = 0;

    virtual int portNumber() const = 0;
    // Fails (false, number unchanged) while the port is open or for a number below 1.
    virtual bool setPortNumber(int number) = 0;

    // The line speed; the other settings are fixed at 8 data bits, no parity, 1 stop bit.
    virtual qint32 baudRate() const = 0;
    // Takes effect at once on an open port; false when the port refused it.
    virtual bool setBaudRate(qint32 baud) = 0;
    // Holds the line in the break state for a moment; false when closed or refused.
    virtual bool sendBreak() = 0;
    // The line settings as text, e.g. "4800,n,8,1".
    QString settings() const { return QStringLiteral("%1,n,8,1").arg(baudRate()); }
    // Received bytes not yet taken; 0 while closed.
    virtual qint64 bytesWaiting() const = 0;
    // Takes waiting bytes, at least one when any wait; nullopt when the port is closed or the
    // read failed.
    virtual std::optional<QByteArray> read() = 0;
    // Queues the bytes, unchanged, for the line; false when the port is closed or refused them.
    virtual bool write(const QByteArray& bytes) = 0;
    // Hands every queued byte to the line in one piece; false when the port is closed or the
    // hand-over failed.
    virtual bool flush() = 0;

    virtual bool dtrEnabled() const = 0;
    virtual bool rtsEnabled() const = 0;

    // Why the last open failed, for the user (device, cause, remedy); empty when the port
    // cannot tell.
    virtual QString openFailureText() const { return {}; }

Q_SIGNALS:
    // Emitted when received bytes arrive.
    void bytesArrived();
};

} // namespace quentaris
