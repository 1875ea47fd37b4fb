#pragma once

#include "sim/RomCode.h"

#include <QStringList>
#include <QtGlobal>

namespace quentaris::bench {

// The family of the index-th slave of a benchmark bus: the three sensor families and a
// ROM-only slave in turn, so that renderings and searches see every kind.
inline quint8 mixedFamily(int index) {
    constexpr quint8 kFamilies[] = {0x28, 0x10, 0x22, 0x01};
    return kFamilies[index % 4];
}

// The ROM ids of `count` sensors, the three sensor families in turn with spread serial numbers,
// as items of quentaris-sim's --slaves list.
inline QStringList sensorIds(int count) {
    constexpr quint8 kFamilies[] = {0x28, 0x10, 0x22};
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(sim::romIdText(sim::romCode(kFamilies[i % 3], quint64(i + 1) * 0x9E3779B1u)));
    return ids;
}

} // namespace quentaris::bench
