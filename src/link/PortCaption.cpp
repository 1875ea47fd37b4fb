#include "link/PortCaption.h"

#include "link/SerialPort.h"

namespace quentaris {

namespace {

const QString kGap = QStringLiteral("  ");

} // namespace

QString portCaption(const SerialPort& port) {
    return QStringLiteral("COM") + QString::number(port.portNumber()) + kGap + port.settings() +
           kGap + QString::number(port.bytesWaiting());
}

QString statusCaption(const SerialPort& port, qint64 slaveCount) {
    // English words whatever the user's language, as the caption has always shown them.
    const QString open = port.isOpen() ? QStringLiteral("True") : QStringLiteral("False");
    return portCaption(port) + kGap + open + kGap + QString::number(slaveCount) +
           QStringLiteral(" Slaves");
}

} // namespace quentaris
