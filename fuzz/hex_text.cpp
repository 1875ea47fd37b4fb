// The hex conversions on arbitrary text: no crash, whatever they accept they give back unchanged
// through BYTE_TO_HEX, and HEX4_TO_NUMBER takes exactly the texts that begin with four hex digits.

#include "Require.h"
#include "hex/HexText.h"

#include <QString>
#include <algorithm>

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

    // Four hex digits first, read as one unsigned 16-bit number.
    const std::optional<double> number = HEX4_TO_NUMBER(text);
    const QString firstFour = text.left(4);
    REQUIRE(number.has_value() ==
            (firstFour.size() == 4 && std::all_of(firstFour.begin(), firstFour.end(), isHexDigit)));
    if (number)
        REQUIRE(*number == firstFour.toUInt(nullptr, 16));
    return 0;
}
