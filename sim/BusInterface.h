#pragma once

#include "sim/SerialDevice.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace quentaris::sim {

// One command frame as the device received it.
struct Frame {
    quint8 command = 0;
    quint8 parameter = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// The bus interface: a 1-Wire master on a serial line. It takes frames of three bytes
// ("*", command letter, parameter) and answers each with one byte, carrying out the command
// on its bus. Bytes outside a frame are ignored until the next "*". On a shorted line T answers 0.
class BusInterface final : public SerialDevice {
public:
    static constexpr qint32 kBaudRate = 4800;

    OneWireBus& bus() override { return bus_; }
    qint32 baudRate() const override { return kBaudRate; }
    QByteArray receive(const QByteArray& bytes) override;
    // Drops the frame it was receiving.
    void masterReset() override { expecting_ = Expecting::FrameStart; }
    int transactions() const override { return static_cast<int>(frames_.size()); }
    // Each transaction takes the wire time of its frame and answer at 4800 baud, counted from
    // the frame's first byte, one transaction after the other.
    std::unique_ptr<LinePacing> pacing() override;

    // Every frame received, also those a fault left unanswered.
    const QList<Frame>& frames() const { return frames_; }
    // The command letters of frames(), in order: e.g. "VTPWRR".
    QByteArray commandLetters() const;
    void clearFrames() { frames_.clear(); }

    // Called for every frame before it is carried out, so a test can change the bus in the
    // middle of an operation.
    std::function<void(const Frame&)> onFrame;

private:
    enum class Expecting { FrameStart, Command, Parameter };

    // The answer byte, or nothing when the device stays silent.
    QByteArray execute(const Frame& frame);
    quint8 carryOut(const Frame& frame);

    OneWireBus bus_;
    Expecting expecting_ = Expecting::FrameStart;
    quint8 command_ = 0;
    QList<Frame> frames_;
};

} // namespace quentaris::sim
