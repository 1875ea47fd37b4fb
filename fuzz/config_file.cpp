// The configuration file reader on arbitrary file contents: no crash, every line stored as it
// is (byte for byte through the code page), the port number taken only when it is a whole number
// from 1 to 32767 after rounding, the save writing line 1 and one line per row, and a load of
// that file giving the same table and port.

#include "RecordingListRenderer.h"
#include "Require.h"
#include "SimStation.h"
#include "registry/ConfigFile.h"
#include "registry/Windows1252.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kPortBefore = 5;

QTemporaryDir& programFolder() {
    static QTemporaryDir folder;
    return folder;
}

bool writeConfig(const QByteArray& bytes) {
    QFile file(configFilePath(programFolder().path()));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray readConfig() {
    QFile file(configFilePath(programFolder().path()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of a file, split here by turning every line end into LF first: CR LF, then a lone
// CR. A final line end closes the last line rather than opening an empty one.
QList<QByteArray> linesOf(QByteArray bytes) {
    if (bytes.isEmpty())
        return {};
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    QList<QByteArray> lines = bytes.split('\n');
    if (bytes.endsWith('\n'))
        lines.removeLast();
    return lines;
}

// The port the station has after loading a line 1 of blanks, a sign, up to six digits, a point
// and digits, and blanks, worked out on the digits: half to even, and only 1 to 32767 is taken.
// nullopt for any other line.
std::optional<int> portAfterPlainLine(const QByteArray& line) {
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(
        QStringLiteral("[ \\t]*([-+]?)0*([0-9]{1,6})(?:\\.([0-9]*))?[ \\t]*")));
    const QRegularExpressionMatch match = plain.match(QString::fromLatin1(line));
    if (!match.hasMatch())
        return std::nullopt;
    int whole = match.captured(2).toInt();
    // Digit strings of one length compare as their numbers: "5" and zeros is exactly one half.
    const QString fraction = match.captured(3);
    const QString half = QStringLiteral("5").leftJustified(fraction.size(), u'0');
    if (fraction > half || (fraction == half && whole % 2 == 1))
        ++whole;
    const bool taken = match.captured(1) != QLatin1String("-") && whole >= 1 && whole <= 32767;
    return taken ? whole : kPortBefore;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = linesOf(bytes);
    REQUIRE(fileLines(bytes) == lines);
    for (const QByteArray& line : lines) {
        REQUIRE(!line.contains('\r') && !line.contains('\n'));
        REQUIRE(toWindows1252(fromWindows1252(line)) == line);
    }
    if (!lines.isEmpty())
        REQUIRE(fileLines(lines.join("\r\n") + "\r\n") == lines);

    SimStation bench;
    bench.port.setPortNumber(kPortBefore);
    RecordingListRenderer renderer(bench.table());
    REQUIRE(writeConfig(bytes));
    LOAD_CONFIG(bench.station, programFolder().path(), renderer);

    const int port = bench.port.portNumber();
    if (const std::optional<int> expected = portAfterPlainLine(lines.value(0)))
        REQUIRE(port == *expected);
    REQUIRE(port == kPortBefore || (port >= 1 && port <= 32767));
    // Without a digit of any radix line 1 holds no number, and a number 0 is no port.
    static const QRegularExpression anyDigit(QStringLiteral("[0-9A-Fa-f]"));
    if (!QString::fromLatin1(lines.value(0)).contains(anyDigit))
        REQUIRE(port == kPortBefore);
    REQUIRE(bench.port.isOpen());
    REQUIRE(renderer.renderings.size() == 1);
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        REQUIRE(bench.table().SLAVE_ROM[row] == fromWindows1252(lines.value(row + 1)));

    REQUIRE(SAVE_CONFIG(bench.station, programFolder().path()));
    const QList<QByteArray> saved = readConfig().split('\n');
    REQUIRE(saved.size() == 1 + SlaveTable::kRowCount + 1 && saved.last().isEmpty());
    REQUIRE(saved[0] == ' ' + QByteArray::number(port) + " \r");
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        REQUIRE(saved[row + 1] == lines.value(row + 1) + '\r');

    SimStation again;
    again.port.setPortNumber(kPortBefore);
    RecordingListRenderer againRenderer(again.table());
    LOAD_CONFIG(again.station, programFolder().path(), againRenderer);
    REQUIRE(again.port.portNumber() == port);
    REQUIRE(again.table().SLAVE_ROM == bench.table().SLAVE_ROM);
    return 0;
}
