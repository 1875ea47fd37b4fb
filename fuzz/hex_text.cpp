// The hex conversions on arbitrary text: no crash, and whatever they accept they give back
// unchanged through BYTE_TO_HEX.

#include "Require.h"
#include "hex/HexText.h"

#include <QString>

using namespace quentaris;

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const QString hex = BYTE_TO_HEX(data[i]);
        REQUIRE(hex.size() == 2 && hex == hex.toUpper());
        REQUIRE(HEX_TO_BYTE(hex) == data[i]);
        REQUIRE(HEX_TO_BYTE(hex.toLower()) == data[i]);
        if (i + 1 < size)
            REQUIRE(HEX4_TO_NUMBER(hex + BYTE_TO_HEX(data[i + 1])) ==
                    data[i] * 256.0 + data[i + 1]);
    }

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString padded = QStringLiteral("00") + text;
    const QString lastTwo = padded.right(2);

    const std::optional<quint8> byte = HEX_TO_BYTE(text);
    REQUIRE(byte.has_value() == (isHexDigit(lastTwo[0]) && isHexDigit(lastTwo[1])));
    if (byte)
        REQUIRE(BYTE_TO_HEX(*byte) == lastTwo.toUpper());

    const std::optional<double> number = HEX4_TO_NUMBER(text);
    if (text.size() < 4) {
        REQUIRE(!number);
    } else {
        const std::optional<quint8> high = HEX_TO_BYTE(text.left(2));
        const std::optional<quint8> low = HEX_TO_BYTE(text.mid(2, 2));
        REQUIRE(number.has_value() == (high && low));
        if (number)
            REQUIRE(*number == *high * 256.0 + *low && *number >= 0 && *number <= 65535);
    }
    return 0;
}
