#pragma once

#include "owserver/BusNamespace.h"
#include "owserver/Connection.h"
#include "owserver/ListenAddress.h"
#include "owserver/RequestQueue.h"

#include <QObject>
#include <QTcpServer>

namespace quentaris {
struct Station;
class MessageSink;
} // namespace quentaris

namespace quentaris::owserver {

// The owserver protocol on a TCP port, in the event loop: no thread per client, each connection
// a state machine of its own (Connection), every bus access through the station's gate
// (RequestQueue). At most `maxConnections` clients at once; one more is closed at once.
class OwServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 100;

    // Bus failures are told once per outage to `messages`; writes only when `writable`.
    OwServer(Station& station, MessageSink& messages, bool writable, QObject* parent = nullptr);
    ~OwServer() override;

    // Starts listening; false when it cannot, listenError() saying why.
    bool listen(const ListenAddress& address);
    QAbstractSocket::SocketError listenError() const { return server_.serverError(); }
    // Why the last listen failed, in English: "127.0.0.1:4304 is in use by another program".
    QString listenErrorText(const ListenAddress& address) const;
    // Stops listening and drops every client.
    void close();
    bool isListening() const { return server_.isListening(); }
    // Where it listens, with the port it got (for port 0, the one the system chose).
    ListenAddress address() const;
    qsizetype connectionCount() const { return connections_.size(); }

    BusNamespace& space() { return space_; }
    void setLimits(const ConnectionLimits& limits) { limits_ = limits; }

Q_SIGNALS:
    void listeningChanged(bool listening);

private:
    void accept();

    BusNamespace space_;
    RequestQueue queue_;
    QTcpServer server_;
    ConnectionLimits limits_;
    QList<Connection*> connections_;
};

} // namespace quentaris::owserver
