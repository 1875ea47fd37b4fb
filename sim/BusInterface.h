#pragma once

#include "sim/OneWireBus.h"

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

// Faults of the device itself; those of the serial line are SimulatedPort's and the server's.
enum class DeviceFault {
    Silent,     // takes frames but sends no answer
    Shorted,    // the line is held low: T answers 0, reads give 0, slaves see nothing
    NoPresence, // no slave answers the reset; slaves take no part
    ExtraByte,  // every answer is followed by kExtraByte
};

// The bus interface: a 1-Wire master on a serial line. It takes frames of three bytes
// ("*", command letter, parameter) and answers each with one byte, carrying out the command
// on its bus. Bytes outside a frame are ignored until the next "*".
class BusInterface {
public:
    static constexpr quint8 kExtraByte = 0xE5;

    OneWireBus& bus() { return bus_; }

    // Takes bytes from the serial line; gives the answer bytes, in order.
    QByteArray receive(const QByteArray& bytes);

    void setFault(DeviceFault fault, bool on);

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
    bool readSlot();
    bool writeSlot(bool bit);

    OneWireBus bus_;
    Expecting expecting_ = Expecting::FrameStart;
    quint8 command_ = 0;
    QList<Frame> frames_;
    bool silent_ = false;
    bool shorted_ = false;
    bool noPresence_ = false;
    bool extraByte_ = false;
};

} // namespace quentaris::sim
