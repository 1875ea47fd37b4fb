#pragma once

#include "RecordingMessages.h"
#include "registry/Station.h"
#include "sim/BusInterface.h"
#include "sim/Ds2480b.h"
#include "sim/SimulatedPort.h"
#include "sim/VirtualClock.h"

#include <chrono>

namespace quentaris::testing {

// A Station wired to a simulated device on virtual time, its link set to `kind`; the port starts
// closed.
template <typename Device, InterfaceKind kind> struct BasicSimStation {
    sim::VirtualClock clock;
    Device device;
    sim::SimulatedPort port{device, clock};
    RecordingMessages messages;
    Station station{port, clock, messages, kind};

    sim::OneWireBus& bus() { return device.bus(); }
    CommandLink& link() { return station.link; }
    SlaveTable& table() { return station.table; }

    // Virtual time passed since the bench was built, in milliseconds.
    qint64 elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count();
    }
};

using SimStation = BasicSimStation<sim::BusInterface, InterfaceKind::BusInterface>;
using Ds2480bSimStation = BasicSimStation<sim::Ds2480b, InterfaceKind::Ds2480b>;

} // namespace quentaris::testing
