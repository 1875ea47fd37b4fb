#include "sim/RomCode.h"

#include "sim/Crc8.h"

namespace quentaris::sim {

RomCode romCode(quint8 family, quint64 serial) {
    RomCode code{};
    code[0] = family;
    for (int i = 1; i <= 6; ++i)
        code[i] = static_cast<quint8>(serial >> (8 * (i - 1)));
    code[7] = crc8(std::span(code).first(7));
    return code;
}

QString romIdText(const RomCode& code) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QString text;
    for (int i = 7; i >= 0; --i) {
        text += QLatin1Char(kDigits[code[i] >> 4]);
        text += QLatin1Char(kDigits[code[i] & 0x0F]);
    }
    return text;
}

namespace {

int hexDigitValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

} // namespace

std::optional<RomCode> romCodeFromIdText(const QString& text) {
    if (text.size() != 16)
        return std::nullopt;
    RomCode code{};
    for (int i = 0; i < 8; ++i) {
        // The first character pair holds byte 7.
        const int high = hexDigitValue(text.at(2 * (7 - i)));
        const int low = hexDigitValue(text.at(2 * (7 - i) + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        code[i] = static_cast<quint8>(high * 16 + low);
    }
    return code;
}

} // namespace quentaris::sim
