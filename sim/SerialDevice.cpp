#include "sim/SerialDevice.h"

namespace quentaris::sim {

void SerialDevice::setFault(DeviceFault fault, bool on) {
    switch (fault) {
    case DeviceFault::Silent:
        silent_ = on;
        return;
    case DeviceFault::Shorted:
        shorted_ = on;
        return;
    case DeviceFault::NoPresence:
        noPresence_ = on;
        return;
    case DeviceFault::ExtraByte:
        extraByte_ = on;
        return;
    }
}

bool SerialDevice::lineSlot(bool bit) {
    if (shorted_)
        return false;
    // Without presence the slaves are taken to be off the line.
    if (noPresence_)
        return bit;
    return bus().slot(bit);
}

} // namespace quentaris::sim
