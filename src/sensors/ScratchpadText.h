#pragma once

#include <QString>

namespace quentaris {

// The scratchpad text: the nine bytes as read, two hex digits each, the byte read last first.
// Two texts mean that nothing was read: all zeros (bus not ready, slave not addressed, or a byte
// that did not come) and all FFh (nobody drove the line).
inline const QString kUnreadScratchpad = QStringLiteral("000000000000000000");
inline const QString kUndrivenScratchpad = QStringLiteral("FFFFFFFFFFFFFFFFFF");

} // namespace quentaris
