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
        // Byte 0, the family code, stands last. Read in place: every rendering checks every id.
        const std::optional<int> high = hexDigitValue(romId[14 - 2 * byte]);
        const std::optional<int> low = hexDigitValue(romId[15 - 2 * byte]);
        if (!high || !low)
            return std::nullopt;
        code[byte] = quint8(*high << 4 | *low);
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
