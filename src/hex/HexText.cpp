#include "hex/HexText.h"

namespace quentaris {

std::optional<int> hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return std::nullopt;
}

namespace {

std::optional<quint8> twoDigitsToByte(QChar high, QChar low) {
    const auto h = hexDigitValue(high);
    const auto l = hexDigitValue(low);
    if (!h || !l)
        return std::nullopt;
    return static_cast<quint8>(*h * 16 + *l);
}

} // namespace

QString BYTE_TO_HEX(quint8 byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const QChar pair[] = {QLatin1Char(kDigits[byte >> 4]), QLatin1Char(kDigits[byte & 0x0F])};
    return QString(pair, 2);
}

std::optional<quint8> HEX_TO_BYTE(const QString& text) {
    const QString padded = QStringLiteral("00") + text;
    return twoDigitsToByte(padded.at(padded.size() - 2), padded.at(padded.size() - 1));
}

std::optional<double> HEX4_TO_NUMBER(const QString& text) {
    if (text.size() < 4)
        return std::nullopt;
    const auto high = twoDigitsToByte(text.at(0), text.at(1));
    const auto low = twoDigitsToByte(text.at(2), text.at(3));
    if (!high || !low)
        return std::nullopt;
    return *high * 256.0 + *low;
}

} // namespace quentaris
