#pragma once

#include <QString>
#include <QtGlobal>

namespace quentaris {

class SerialPort;

// "COM" and the port number, the settings text and the count of bytes waiting, two blanks
// between them: "COM2  4800,n,8,1  0". The console's caption.
QString portCaption(const SerialPort& port);

// The main view's caption: the port caption, then whether the port is open (True/False) and the
// slaves of the last search: "COM2  4800,n,8,1  0  True  3 Slaves".
QString statusCaption(const SerialPort& port, qint64 slaveCount);

} // namespace quentaris
