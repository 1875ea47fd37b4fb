// The lenient number reading on arbitrary text: no crash, blanks never change the value, and
// the 16-bit rounding gives the nearest whole number or refuses.

#include "Require.h"
#include "hex/NumberText.h"

#include <QString>
#include <cmath>

using namespace quentaris;

namespace {

// Equal, NaN included.
bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const double value = leadingNumber(text);
    REQUIRE(same(value, leadingNumber(QStringLiteral(" \t") + text)));
    REQUIRE(same(value, leadingNumber(text + QStringLiteral("\n "))));

    const std::optional<qint16> rounded = roundToInt16(value);
    if (!std::isfinite(value) || value < -32768.5 || value > 32767.5) {
        REQUIRE(!rounded);
    } else if (value > -32768.5 && value < 32767.5) {
        REQUIRE(rounded.has_value());
        REQUIRE(std::fabs(*rounded - value) <= 0.5);
        // An exact half goes to the even neighbour.
        if (std::fabs(*rounded - value) == 0.5)
            REQUIRE(*rounded % 2 == 0);
    }
    return 0;
}
