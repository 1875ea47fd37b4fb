#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quentaris {

// The number a text begins with, read leniently as users and old files write it: blanks, tabs
// and line feeds anywhere are skipped, a leading "&H" or "&O" reads hex or octal digits,
// otherwise an optional sign, digits, one decimal point and an exponent (E or D). Reading stops
// at the first character that cannot belong to the number; a text without one gives 0.
double leadingNumber(const QString& text);

// The value rounded to the nearest whole number, an exact half going to the even one; nullopt
// when that does not fit a signed 16-bit number (or the value is not finite).
std::optional<qint16> roundToInt16(double value);

} // namespace quentaris
