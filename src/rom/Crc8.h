#pragma once

#include <QtGlobal>
#include <span>

namespace quentaris {

// The 1-Wire check byte (x^8 + x^5 + x^4 + 1, reflected, initial 0) of ROM codes and
// scratchpads. Over a whole code or scratchpad, its own check byte included, it is 0.
quint8 crc8(std::span<const quint8> bytes);

} // namespace quentaris
