#pragma once

#include <QString>
#include <optional>

namespace quentaris {

// The scratchpad text: the nine bytes as read, two hex digits each, the byte read last first.
// Two texts mean that nothing was read: all zeros (bus not ready, slave not addressed, or a byte
// that did not come) and all FFh (nobody drove the line).
inline const QString kUnreadScratchpad = QStringLiteral("000000000000000000");
inline const QString kUndrivenScratchpad = QStringLiteral("FFFFFFFFFFFFFFFFFF");

// Byte `index` of a scratchpad text (characters 17-18 hold byte 0, characters 1-2 byte 8);
// nullopt when the text does not reach it or the two characters are not hex digits.
std::optional<quint8> scratchpadByte(const QString& scratchpad, int index);

} // namespace quentaris
