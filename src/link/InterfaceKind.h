#pragma once

#include <QString>
#include <optional>

namespace quentaris {

// Which kind of device drives the bus: the bus interface with its three-byte frames at 4800 baud,
// or a DS2480B serial 1-Wire line driver at 9600 baud.
enum class InterfaceKind { BusInterface, Ds2480b };

// The name in the configuration, the command line and the cli's output: "quentaris", "ds2480b".
QString interfaceKindName(InterfaceKind kind);
// The kind a name stands for, whatever its case; nullopt for any other text.
std::optional<InterfaceKind> interfaceKindOfName(const QString& name);

} // namespace quentaris
