#include "owserver/OwServer.h"

#include <QTcpSocket>

namespace quentaris::owserver {

OwServer::OwServer(Station& station, MessageSink& messages, bool writable, QObject* parent)
    : QObject(parent), space_(station, writable), queue_(station, space_, messages) {
    connect(&server_, &QTcpServer::newConnection, this, &OwServer::accept);
}

OwServer::~OwServer() {
    close();
}

bool OwServer::listen(const ListenAddress& address) {
    if (server_.isListening())
        return true;
    if (!server_.listen(address.host, address.port))
        return false;
    Q_EMIT listeningChanged(true);
    return true;
}

QString OwServer::listenErrorText(const ListenAddress& address) const {
    if (listenError() == QAbstractSocket::AddressInUseError)
        return QStringLiteral("%1 is in use by another program").arg(address.text());
    return QStringLiteral("cannot listen on %1: %2").arg(address.text(), server_.errorString());
}

void OwServer::close() {
    const bool wasListening = server_.isListening();
    server_.close();
    // Each connection's finished() takes it off the list.
    for (Connection* connection : QList<Connection*>(connections_))
        connection->close();
    if (wasListening)
        Q_EMIT listeningChanged(false);
}

ListenAddress OwServer::address() const {
    ListenAddress address;
    address.host = server_.serverAddress();
    address.port = server_.serverPort();
    return address;
}

void OwServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (connections_.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new Connection(socket, queue_, limits_, this);
        connections_.append(connection);
        connect(connection, &Connection::finished, this, [this, connection] {
            connections_.removeOne(connection);
            connection->deleteLater();
        });
        connection->start();
    }
}

} // namespace quentaris::owserver
