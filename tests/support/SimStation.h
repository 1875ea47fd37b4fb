#pragma once

#include "RecordingMessages.h"
#include "registry/Station.h"
#include "sim/BusInterface.h"
#include "sim/SimulatedPort.h"
#include "sim/VirtualClock.h"

#include <chrono>

namespace quentaris::testing {

// A Station wired to the simulated bus interface on virtual time; the port starts closed.
struct SimStation {
    sim::VirtualClock clock;
    sim::BusInterface device;
    sim::SimulatedPort port{device, clock};
    RecordingMessages messages;
    Station station{port, clock, messages};

    sim::OneWireBus& bus() { return device.bus(); }
    CommandLink& link() { return station.link; }
    SlaveTable& table() { return station.table; }

    // Virtual time passed since the bench was built, in milliseconds.
    qint64 elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count();
    }
};

} // namespace quentaris::testing
