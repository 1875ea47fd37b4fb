#include "rom/RomIdText.h"

#include "hex/HexText.h"
#include "rom/Crc8.h"

#include <algorithm>

namespace quentaris {

QString romIdText(const RomBytes& code) {
    QString text;
    text.reserve(16);
    for (auto byte = code.rbegin(); byte != code.rend(); ++byte)
        text += BYTE_TO_HEX(*byte);
    return text;
}

std::optional<RomBytes> romCodeOf(const QString& romId) {
    constexpr qsizetype kRomIdLength = 16;
    if (romId.size() != kRomIdLength)
        return std::nullopt;
    RomBytes code{};
    for (int byte = 0; byte < 8; ++byte) {
        // Byte 0, the family code, stands last.
        const std::optional<quint8> value = HEX_TO_BYTE(romId.mid(14 - 2 * byte, 2));
        if (!value)
            return std::nullopt;
        code[byte] = *value;
    }
    return code;
}

bool romIdPassesCheck(const QString& romId) {
    const std::optional<RomBytes> code = romCodeOf(romId);
    return code && crc8(*code) == 0 &&
           std::any_of(code->begin(), code->end(), [](quint8 byte) { return byte != 0; });
}

QString familyPiece(const QString& romId) {
    return romId.mid(14, 2);
}

} // namespace quentaris
