#pragma once

#include "sim/LinePacing.h"
#include "sim/OneWireBus.h"

#include <QByteArray>
#include <memory>

namespace quentaris::sim {

// Faults of the device itself; those of the serial line are SimulatedPort's and the server's.
enum class DeviceFault {
    Silent,     // takes bytes but sends no answer
    Shorted,    // the line is held low: resets find a short, reads give 0, slaves see nothing
    NoPresence, // no slave answers the reset; slaves take no part
    ExtraByte,  // every answer is followed by kExtraByte
};

// A 1-Wire bus master on a serial line, as the simulated port and the pseudo-terminal server
// serve it: bytes from the host in, answer bytes out, carried out on its own bus.
class SerialDevice {
public:
    static constexpr quint8 kExtraByte = 0xE5;

    SerialDevice() = default;
    virtual ~SerialDevice() = default;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    virtual OneWireBus& bus() = 0;

    // The line speed the device listens at now.
    virtual qint32 baudRate() const = 0;

    // Takes bytes from the serial line; gives the answer bytes, in order.
    virtual QByteArray receive(const QByteArray& bytes) = 0;

    // Switches a fault on or off; a device that passes its bytes on to another passes this on too.
    virtual void setFault(DeviceFault fault, bool on);

    // A break on the line, or the device powered up afresh: the state the device starts in.
    // The bus and its slaves are not touched.
    virtual void masterReset() = 0;

    // The commands received so far, also those a fault left unanswered.
    virtual int transactions() const = 0;

    // Paces this device's answers to the time they take on a real line.
    virtual std::unique_ptr<LinePacing> pacing() = 0;

protected:
    // One time slot on the bus as the line faults let the slaves see it; gives the line level.
    bool lineSlot(bool bit);

    // The faults switched on, for the device to act on.
    bool silent_ = false;
    bool shorted_ = false;
    bool noPresence_ = false;
    bool extraByte_ = false;
};

} // namespace quentaris::sim
