#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace quentaris {

// A 64-bit ROM code in bus order: byte 0 the family code, byte 7 the check byte.
using RomBytes = std::array<quint8, 8>;

inline const QString kUnreadRomId = QStringLiteral("0000000000000000");

// The ROM id text: the eight bytes in reverse bus order, two hex digits each, so the check byte
// stands first and the family code last.
QString romIdText(const RomBytes& code);

// The code bytes of a ROM id text of 16 hex digits (either case), in bus order; nullopt for any
// other text: a short text padded with zeros would name a slave nobody named.
std::optional<RomBytes> romCodeOf(const QString& romId);

// Whether a ROM id text names a code a slave can have: its check byte matches and it is not all
// zeros (what a bus gives where nobody answers READ ROM, although its check byte matches). Two
// slaves answering READ ROM at once seldom give a code that passes.
bool romIdPassesCheck(const QString& romId);

// The family code piece of a ROM id text: the two characters from position 15 on (1-based),
// shorter or empty when the text is.
QString familyPiece(const QString& romId);

} // namespace quentaris
