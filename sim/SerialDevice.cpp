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

} // namespace quentaris::sim
