#pragma once

#include <QByteArray>

namespace quentaris {

// Whether bytes read from a slave came from nobody: a line nobody drives reads as all 1s, a line
// held low as all 0s. Either is no answer rather than a damaged one.
inline bool isSilentRead(const QByteArray& read) {
    return read.count('\xFF') == read.size() || read.count('\0') == read.size();
}

} // namespace quentaris
