#pragma once

#include "sim/RomCode.h"

#include <QList>
#include <QStringList>

namespace quentaris::testing {

// A code from its first eight bus bits, written bit 0 first; the other bytes 0.
inline sim::RomCode codeFromBusBits(const char* bits) {
    sim::RomCode code{};
    for (int bit = 0; bit < 8; ++bit) {
        if (bits[bit] == '1')
            code[0] |= static_cast<quint8>(1u << bit);
    }
    return code;
}

// The codes as ROM id texts, in their order.
inline QStringList idTexts(const QList<sim::RomCode>& codes) {
    QStringList texts;
    for (const sim::RomCode& code : codes)
        texts.append(sim::romIdText(code));
    return texts;
}

} // namespace quentaris::testing
