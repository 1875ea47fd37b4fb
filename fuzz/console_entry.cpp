// The console's count box and byte entry on arbitrary text: no crash; the count is written back
// as a plain decimal number that reads again as the same count, the count is that number rounded
// half to even when it fits 16 bits, and a typed plain number is written back as its value; the
// byte entry sends exactly the byte its last two characters name, or nothing; a read of up to 64
// bytes gives one well-formed line per byte.

#include "Require.h"
#include "SimStation.h"
#include "console/ManualConsole.h"

#include <QRegularExpression>
#include <cstdlib>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// The count a plain decimal text "-?digits(.digits)?" stands for, worked out on its digits alone:
// rounded half to even, nullopt beyond a signed 16-bit number.
std::optional<int> countOfPlainText(const QString& text) {
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Six digits lie beyond 16 bits whatever the rounding does.
    if (whole.size() > 5)
        return std::nullopt;
    int magnitude = whole.toInt();
    // Digit strings of one length compare as their numbers: "5" and zeros is exactly one half.
    const QString half = QStringLiteral("5").leftJustified(fraction.size(), u'0');
    if (fraction > half || (fraction == half && magnitude % 2 == 1))
        ++magnitude;
    const int count = negative ? -magnitude : magnitude;
    if (count < -32768 || count > 32767)
        return std::nullopt;
    return count;
}

// The byte an entry names: its last two characters as hex digits, a single character standing
// for itself and an empty entry for 0.
std::optional<quint8> byteOfEntry(const QString& entry) {
    static const QString kDigits = QStringLiteral("0123456789abcdef");
    const QString lastTwo = entry.right(2).rightJustified(2, u'0');
    int byte = 0;
    for (const QChar c : lastTwo) {
        const qsizetype digit = c.unicode() < 0x80 ? kDigits.indexOf(c.toLower()) : -1;
        if (digit < 0)
            return std::nullopt;
        byte = byte * 16 + int(digit);
    }
    return quint8(byte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const ByteCount parsed = ManualConsole::parseByteCount(text);
    // A hex or octal number too long for a double reads as infinite, the one text that is no
    // plain number.
    if (parsed.text == QLatin1String("inf")) {
        REQUIRE(!parsed.count);
    } else {
        static const QRegularExpression plain(
            QRegularExpression::anchoredPattern(QStringLiteral("-?\\d+(\\.\\d+)?")));
        REQUIRE(plain.match(parsed.text).hasMatch());
        REQUIRE(parsed.count == countOfPlainText(parsed.text));
        const ByteCount again = ManualConsole::parseByteCount(parsed.text);
        REQUIRE(again.text == parsed.text && again.count == parsed.count);
    }
    // A number typed as users type it keeps its value, whatever digits show it.
    static const QRegularExpression typedNumber(
        QRegularExpression::anchoredPattern(QStringLiteral("[-+]?[0-9]{1,15}([.][0-9]{1,15})?")));
    if (typedNumber.match(text).hasMatch()) {
        REQUIRE(std::strtod(qPrintable(parsed.text), nullptr) ==
                std::strtod(qPrintable(text), nullptr));
    }

    SimStation bench;
    ManualConsole console(bench.station);
    const std::optional<quint8> byte = byteOfEntry(text);
    REQUIRE(console.writeByte(text) == byte.has_value());
    if (byte)
        REQUIRE(bench.device.frames() == (QList<sim::Frame>{{'W', *byte}}));
    else
        REQUIRE(bench.device.frames().isEmpty());

    if (parsed.count && *parsed.count <= 64) {
        QStringList lines;
        console.readBytes(*parsed.count, [&lines](const QString& line) { lines.append(line); });
        REQUIRE(lines.size() == std::max(0, *parsed.count));
        // Nobody drives the empty bus: every byte reads FFh.
        for (int index = 0; index < lines.size(); ++index)
            REQUIRE(lines[index] == QString::number(index) + QStringLiteral(" FF 255 \u00FF"));
    }
    return 0;
}
