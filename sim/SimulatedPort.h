#pragma once

#include "link/SerialPort.h"

#include <QSet>
#include <chrono>
#include <optional>

namespace quentaris::sim {

class SerialDevice;
class VirtualClock;

// An in-process serial port wired to the device model: what is written reaches the model when
// it is flushed, and its answers land in the receive buffer at once (or after a set delay on the
// virtual clock). Also carries the faults of the serial line: late answers, noise, a device
// that vanishes, port numbers that do not open.
class SimulatedPort final : public SerialPort {
    Q_OBJECT
public:
    // Long enough to miss the host's one-second time-out.
    static constexpr std::chrono::milliseconds kLateAnswer{1500};

    SimulatedPort(SerialDevice& device, VirtualClock& clock, QObject* parent = nullptr);

    bool isOpen() const override { return open_; }
    bool open() override;
    void close() override;
    int portNumber() const override { return portNumber_; }
    bool setPortNumber(int number) override;
    qint32 baudRate() const override { return baudRate_; }
    // Any rate. Bytes reach the device only while it listens at the port's rate, and its answers
    // the port only while the port runs at the device's: a write is taken at the rate both run
    // at when it starts, its answers arrive when both run at one rate as they leave.
    bool setBaudRate(qint32 baud) override;
    // Reaches the device as its master reset, as a break does on a real line.
    bool sendBreak() override;
    qint64 bytesWaiting() const override { return open_ ? received_.size() : 0; }
    std::optional<QByteArray> read() override;
    bool write(const QByteArray& bytes) override;
    bool flush() override;
    bool dtrEnabled() const override { return true; }
    bool rtsEnabled() const override { return true; }

    // The port numbers that open; nullopt (the default) lets every number open.
    void setOpenablePorts(std::optional<QSet<int>> numbers) { openable_ = std::move(numbers); }
    // Answers reach the receive buffer this long (virtual time) after the frame; 0 = at once.
    void setAnswerDelay(std::chrono::nanoseconds delay) { answerDelay_ = delay; }
    // Puts bytes into the receive buffer now, as if they had come in unasked. Dropped while closed.
    void injectNoise(const QByteArray& bytes);
    // A vanished device: open, read and write fail until it is back; isOpen() stays as it was.
    void setVanished(bool vanished) { vanished_ = vanished; }
    // A line that carries no more than `baud` (some USB-serial adapters go no faster): set
    // faster, the port takes the setting but no byte gets through either way. Nullopt: any rate.
    void setFastestLineRate(std::optional<qint32> baud) { fastestLineRate_ = baud; }

private:
    void deliver(const QByteArray& bytes);
    // The port and the device run at one rate that the line carries.
    bool inStep() const;

    SerialDevice& device_;
    VirtualClock& clock_;
    bool open_ = false;
    int portNumber_ = 1;
    qint32 baudRate_;
    std::optional<qint32> fastestLineRate_;
    QByteArray queued_;
    QByteArray received_;
    std::optional<QSet<int>> openable_;
    std::chrono::nanoseconds answerDelay_{0};
    bool vanished_ = false;
};

} // namespace quentaris::sim
