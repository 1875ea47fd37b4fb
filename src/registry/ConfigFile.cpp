#include "registry/ConfigFile.h"

#include "hex/NumberText.h"
#include "link/MessageSink.h"
#include "link/SerialPort.h"
#include "registry/FileReplace.h"
#include "registry/SlaveListRenderer.h"
#include "registry/Station.h"
#include "registry/Windows1252.h"

#include <QDir>
#include <QFile>

namespace quentaris {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Line 1 and one line per row, as they go into the file; nullopt when a row holds a character
// the code page cannot.
std::optional<QByteArray> configBytes(const Station& station, int portNumber) {
    QByteArray bytes = ' ' + QByteArray::number(portNumber) + ' ' + kLineEnd;
    for (const QString& romId : station.table.SLAVE_ROM) {
        const std::optional<QByteArray> line = toWindows1252(romId);
        if (!line)
            return std::nullopt;
        bytes += *line + kLineEnd;
    }
    return bytes;
}

} // namespace

QString configFilePath(const QString& programFolder) {
    return programFolder + QStringLiteral("/QUENTARIS.ini");
}

QString slavesFolderPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/SLAVES");
}

std::optional<int> portNumberOfLine(const QString& line) {
    return roundToInt16(leadingNumber(line));
}

ConfigContents readConfigFile(const QString& programFolder) {
    QFile file(configFilePath(programFolder));
    // A file that cannot be read counts as an empty one: no port number, no rows.
    const QList<QByteArray> lines =
        file.open(QIODevice::ReadOnly) ? fileLines(file.readAll()) : QList<QByteArray>();
    ConfigContents contents;
    contents.portNumber = portNumberOfLine(fromWindows1252(lines.value(0)));
    // Line 2 + r holds row r; lines beyond row 1000 are ignored.
    for (qsizetype line = 1; line < lines.size() && line <= SlaveTable::kRowCount; ++line)
        contents.rows << fromWindows1252(lines[line]);
    return contents;
}

void LOAD_CONFIG(Station& station, const QString& programFolder, SlaveListRenderer& renderer) {
    const ConfigContents contents = readConfigFile(programFolder);

    SerialPort& port = station.link.port();
    port.close();
    // The port refuses numbers below 1 and keeps its own then.
    if (contents.portNumber)
        port.setPortNumber(*contents.portNumber);
    port.open();

    // Rows without a line are kept.
    for (qsizetype row = 0; row < contents.rows.size(); ++row)
        station.table.SLAVE_ROM[row] = contents.rows[row];

    renderer.Command_REFRESH_Click();
}

bool SAVE_CONFIG(Station& station, const QString& programFolder) {
    const std::optional<QByteArray> bytes = configBytes(station, station.link.port().portNumber());
    const bool saved = bytes && replaceFile(configFilePath(programFolder), *bytes);
    station.messages.showMessage(saved ? QStringLiteral("ini - gespeichert")
                                       : QStringLiteral("ini - nicht gespeichert !"));
    return saved;
}

void MAKE_SLAVES_FOLDER(const QString& programFolder) {
    QDir().mkdir(slavesFolderPath(programFolder));
}

} // namespace quentaris
