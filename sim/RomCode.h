#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace quentaris::sim {

// A 64-bit ROM code in bus order: byte 0 the family, bytes 1..6 the serial number, byte 7 the CRC.
using RomCode = std::array<quint8, 8>;

// The code of a slave of `family` with the low 48 bits of `serial`, CRC correct.
RomCode romCode(quint8 family, quint64 serial);

// The code as the system writes it: 16 upper-case hex digits, byte 7 first, byte 0 last.
QString romIdText(const RomCode& code);

// The reverse of romIdText (any case); nullopt unless the text is exactly 16 hex digits.
std::optional<RomCode> romCodeFromIdText(const QString& text);

} // namespace quentaris::sim
