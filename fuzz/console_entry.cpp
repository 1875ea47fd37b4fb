// The console's count box and byte entry on arbitrary text: no crash; the count is written back
// as a plain decimal number that reads as the same value, and is read only when it fits 16 bits;
// the byte entry sends exactly the byte HEX_TO_BYTE names, or nothing; a read of up to 64 bytes
// gives one well-formed line per byte.

#include "Require.h"
#include "SimStation.h"
#include "console/ManualConsole.h"
#include "hex/HexText.h"
#include "hex/NumberText.h"

#include <QRegularExpression>
#include <cmath>

using namespace quentaris;
using namespace quentaris::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const ByteCount parsed = ManualConsole::parseByteCount(text);
    const double value = leadingNumber(text);
    REQUIRE(parsed.count == roundToInt16(value));
    if (std::isfinite(value)) {
        static const QRegularExpression plain(
            QRegularExpression::anchoredPattern(QStringLiteral("-?\\d+(\\.\\d+)?")));
        REQUIRE(plain.match(parsed.text).hasMatch());
        REQUIRE(leadingNumber(parsed.text) == value);
    }

    SimStation bench;
    ManualConsole console(bench.station);
    const std::optional<quint8> byte = HEX_TO_BYTE(text);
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
