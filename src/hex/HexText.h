#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quentaris {

// The value of one hex digit, either case ('7' -> 7, 'b' -> 11); nullopt for any other character.
std::optional<int> hexDigitValue(QChar c);

// Two upper-case hex digits, high nibble first: 5 -> "05", 171 -> "AB".
QString BYTE_TO_HEX(quint8 byte);

// The byte named by the last two characters of the text, case-insensitive; a single digit stands
// for itself and an empty text is 0 ("1F3" -> F3h). nullopt when those characters are not both
// hex digits, so that no caller ever acts on a guessed byte.
std::optional<quint8> HEX_TO_BYTE(const QString& text);

// Characters 1-2 as the high byte and 3-4 as the low byte, unsigned ("FFFF" -> 65535); further
// characters are ignored. nullopt for a shorter text or one whose first four are not hex digits.
std::optional<double> HEX4_TO_NUMBER(const QString& text);

} // namespace quentaris
