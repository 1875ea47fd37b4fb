#pragma once

#include "link/InterfaceKind.h"
#include "link/LinkAnswer.h"

namespace quentaris {

class PortExchange;

// Translates the bus operations, asked for by the bus interface's letters (V T P L S I D Z R W),
// into what one kind of interface understands, and its reply into the answer the bus interface
// would give.
class BusAdapter {
public:
    virtual ~BusAdapter() = default;

    virtual InterfaceKind kind() const = 0;
    virtual qint32 baudRate() const = 0;
    // The port was opened anew: whatever state the device was left in is unknown.
    virtual void portOpened() = 0;
    // One operation on an open port.
    virtual LinkAnswer carryOut(PortExchange& line, quint8 command, quint8 parameter) = 0;
};

} // namespace quentaris
