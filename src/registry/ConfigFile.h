#pragma once

#include "link/InterfaceKind.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quentaris {

struct Station;
class SlaveListRenderer;

// The configuration file "<program folder>/QUENTARIS.ini": line 1 " <port number> ", then one
// line per row 0..1000 of SLAVE_ROM (empty for an empty row); Windows-1252, CR LF, 1002 lines.
// With a DS2480B line 1 reads " <port number> ;ds2480b": the port number's reader stops at the
// semicolon, so a program that knows only the bus interface still reads the port number.
QString configFilePath(const QString& programFolder);
// "<program folder>/SLAVES", where the comment files live.
QString slavesFolderPath(const QString& programFolder);

// The port number that line 1 holds, read leniently: blanks skipped, reading stops at the first
// character that cannot belong to the number, a line without one gives 0, halves round to even.
// nullopt when the value does not fit a signed 16-bit number; the port itself rejects numbers
// below 1.
std::optional<int> portNumberOfLine(const QString& line);

// What the configuration file holds: the port number of line 1 (none when it does not fit), the
// kind of interface line 1 names (none when it names none it knows) and the rows of SLAVE_ROM from
// row 0, at most 1001. A lone CR or LF also ends a line; a missing or unreadable file holds
// nothing.
struct ConfigContents {
    std::optional<int> portNumber;
    std::optional<InterfaceKind> kind;
    QStringList rows;
};
ConfigContents readConfigFile(const QString& programFolder);

// Reads the configuration once at start-up: closes the port, takes the port number of line 1
// when the port accepts it and the kind of interface, opens the port (silently staying closed when
// it cannot), stores each further line as it is in SLAVE_ROM from row 0 (up to row 1000) and
// renders the list. A lone CR or LF also ends a line. A missing or unreadable file loads nothing
// and still opens the port and renders the list.
void LOAD_CONFIG(Station& station, const QString& programFolder, SlaveListRenderer& renderer);

// Writes the port number, the kind of interface and every row of SLAVE_ROM through a temporary file
// renamed over the old one, then tells the user "ini - gespeichert", or "ini - nicht gespeichert !"
// when any step failed (the old file then stays as it was). True when the file was written.
bool SAVE_CONFIG(Station& station, const QString& programFolder);

// Creates the SLAVES folder; silently nothing when it exists or cannot be created.
void MAKE_SLAVES_FOLDER(const QString& programFolder);

} // namespace quentaris
