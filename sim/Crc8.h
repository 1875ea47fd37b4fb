#pragma once

#include <QtGlobal>
#include <span>

namespace quentaris::sim {

// The 1-Wire check byte (x^8 + x^5 + x^4 + 1, reflected, initial 0) of ROM codes and
// scratchpads. The simulator keeps its own, so that it checks the system's instead of sharing it.
quint8 crc8(std::span<const quint8> bytes);

} // namespace quentaris::sim
