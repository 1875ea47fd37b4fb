#include "owserver/ListenAddress.h"

namespace quentaris::owserver {

QString ListenAddress::text() const {
    const QString name = host == QHostAddress(QHostAddress::Any) ? QStringLiteral("*")
                         : host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                             : host.toString();
    return name + QLatin1Char(':') + QString::number(port);
}

std::optional<ListenAddress> parseListenAddress(const QString& text, QString& error) {
    ListenAddress address;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString portText = text;
    if (colon >= 0) {
        QString host = text.left(colon);
        portText = text.mid(colon + 1);
        if (host == QLatin1String("*")) {
            address.host = QHostAddress(QHostAddress::Any);
        } else {
            if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
                host = host.mid(1, host.size() - 2);
            else if (host.contains(QLatin1Char(':')))
                host.clear(); // an IPv6 address without brackets: its port is not clear
            if (!address.host.setAddress(host)) {
                error = QStringLiteral("\"%1\" is no address to listen on; give [ADDR:]PORT, "
                                       "e.g. 127.0.0.1:4304")
                            .arg(text);
                return std::nullopt;
            }
        }
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // Port 0 lets the system choose one; the server tells which.
    if (!ok || port > 65535) {
        error = QStringLiteral("\"%1\" has no port from 0 to 65535").arg(text);
        return std::nullopt;
    }
    address.port = static_cast<quint16>(port);
    return address;
}

} // namespace quentaris::owserver
