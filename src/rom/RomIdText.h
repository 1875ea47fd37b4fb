#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace quentaris {

// A 64-bit ROM code in bus order: byte 0 the family code, byte 7 the check byte.
using RomBytes = std::array<quint8, 8>;

inline const QString kUnreadRomId = QStringLiteral("0000000000000000");

// The ROM id text: the eight bytes in reverse bus order, two hex digits each, so the check byte
// stands first and the family code last.
QString romIdText(const RomBytes& code);

// The family code piece of a ROM id text: the two characters from position 15 on (1-based),
// shorter or empty when the text is.
QString familyPiece(const QString& romId);

} // namespace quentaris
