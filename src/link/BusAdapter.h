#pragma once

#include "link/ByteRun.h"
#include "link/InterfaceKind.h"
#include "link/LinkAnswer.h"
#include "link/SearchPass.h"

namespace quentaris {

class PortExchange;

// Translates the bus operations, asked for by the bus interface's letters (V T P L S I D Z R W),
// into what one kind of interface understands, and its reply into the answer the bus interface
// would give. Runs of bytes and search passes are the letters' work done in fewer exchanges
// where the interface allows it.
class BusAdapter {
public:
    virtual ~BusAdapter() = default;

    virtual InterfaceKind kind() const = 0;
    // The line speed the port opens at.
    virtual qint32 baudRate() const = 0;
    // The port was opened anew: whatever state the device was left in is unknown.
    virtual void portOpened() = 0;
    // One operation on an open port.
    virtual LinkAnswer carryOut(PortExchange& line, quint8 command, quint8 parameter) = 0;
    // W and R operations only, as carryOut would take them one after the other: the answers in
    // order, or the first failure.
    virtual LinkBytes carryOutBytes(PortExchange& line, const ByteRun& run) = 0;
    // A search pass the interface carries out by itself; Unsupported where it has none.
    virtual LinkSearchPass searchPass(PortExchange& line, quint8 command,
                                      const SearchDirections& directions) = 0;
};

} // namespace quentaris
