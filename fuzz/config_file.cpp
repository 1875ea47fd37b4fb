// The configuration file reader on arbitrary file contents: no crash, every line stored as it
// is (byte for byte through the code page), the port number taken only when it fits, and a save
// followed by a load giving the same table and port.

#include "RecordingListRenderer.h"
#include "Require.h"
#include "SimStation.h"
#include "registry/ConfigFile.h"
#include "registry/Windows1252.h"

#include <QFile>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const QList<QByteArray> lines = fileLines(bytes);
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

    const std::optional<int> number = portNumberOfLine(fromWindows1252(lines.value(0)));
    if (number)
        REQUIRE(*number >= -32768 && *number <= 32767);
    REQUIRE(bench.port.portNumber() == (number && *number >= 1 ? *number : kPortBefore));
    REQUIRE(bench.port.isOpen());
    REQUIRE(renderer.renderings.size() == 1);
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        REQUIRE(bench.table().SLAVE_ROM[row] == fromWindows1252(lines.value(row + 1)));

    REQUIRE(SAVE_CONFIG(bench.station, programFolder().path()));
    SimStation again;
    again.port.setPortNumber(kPortBefore);
    RecordingListRenderer againRenderer(again.table());
    LOAD_CONFIG(again.station, programFolder().path(), againRenderer);
    REQUIRE(again.port.portNumber() == bench.port.portNumber());
    REQUIRE(again.table().SLAVE_ROM == bench.table().SLAVE_ROM);
    return 0;
}
