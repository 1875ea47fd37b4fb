#pragma once

#include <QtGlobal>

namespace quentaris::bench {

// The family of the index-th slave of a benchmark bus: the three sensor families and a
// ROM-only slave in turn, so that renderings and searches see every kind.
inline quint8 mixedFamily(int index) {
    constexpr quint8 kFamilies[] = {0x28, 0x10, 0x22, 0x01};
    return kFamilies[index % 4];
}

} // namespace quentaris::bench
