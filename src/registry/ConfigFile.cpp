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
const QChar kKindSeparator = u';';

std::optional<QByteArray> configBytes(const Station& station) {
    QByteArray bytes = ' ' + QByteArray::number(station.link.port().portNumber()) + ' ';
    // A file for the bus interface stays as it always was.
    if (station.link.kind() != InterfaceKind::BusInterface)
        bytes += kKindSeparator.toLatin1() + interfaceKindName(station.link.kind()).toLatin1();
    bytes += kLineEnd;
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
    const QString first = fromWindows1252(lines.value(0));
    contents.portNumber = portNumberOfLine(first);
    if (const qsizetype separator = first.indexOf(kKindSeparator); separator >= 0)
        contents.kind = interfaceKindOfName(first.mid(separator + 1).trimmed());
    // Line 2 + r holds row r; lines beyond row 1000 are ignored.
    for (qsizetype line = 1; line < lines.size() && line <= SlaveTable::kRowCount; ++line)
        contents.rows << fromWindows1252(lines[line]);
    return contents;
}

void LOAD_CONFIG(Station& station, const QString& programFolder, SlaveListRenderer& renderer) {
    const ConfigContents contents = readConfigFile(programFolder);

    CommandLink& link = station.link;
    link.closePort();
    // The port refuses numbers below 1 and keeps its own then.
    if (contents.portNumber)
        link.setPortNumber(*contents.portNumber);
    link.setKind(contents.kind.value_or(InterfaceKind::BusInterface));
    link.openPort();

    // Rows without a line are kept.
    for (qsizetype row = 0; row < contents.rows.size(); ++row)
        station.table.SLAVE_ROM[row] = contents.rows[row];

    renderer.Command_REFRESH_Click();
}

bool SAVE_CONFIG(Station& station, const QString& programFolder) {
    const std::optional<QByteArray> bytes = configBytes(station);
    const bool saved = bytes && replaceFile(configFilePath(programFolder), *bytes);
    station.messages.showMessage(saved ? QStringLiteral("ini - gespeichert")
                                       : QStringLiteral("ini - nicht gespeichert !"));
    return saved;
}

void MAKE_SLAVES_FOLDER(const QString& programFolder) {
    QDir().mkdir(slavesFolderPath(programFolder));
}

} // namespace quentaris
