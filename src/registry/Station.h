#pragma once

#include "link/CommandLink.h"
#include "link/OperationGate.h"
#include "registry/SlaveTable.h"

#include <QSet>
#include <QString>

namespace quentaris {

class MessageSink;

// What one running Quentaris holds: the link to the bus interface, the gate that lets one bus
// operation run at a time, the slave table and where messages to the user go. main() creates it
// and hands it to the views and modules.
struct Station {
    Station(SerialPort& port, Clock& clock, MessageSink& messages,
            InterfaceKind kind = InterfaceKind::BusInterface)
        : link(port, clock, kind), messages(messages) {}

    CommandLink link;
    OperationGate gate;
    SlaveTable table;
    MessageSink& messages;
    // The DS2438s with only a voltage on VAD, whose readings have no humidity (VoltageMonitors.h).
    QSet<QString> voltageMonitors;
};

} // namespace quentaris
