#pragma once

#include "owserver/RequestReader.h"

#include <QObject>
#include <QTimer>
#include <chrono>

class QTcpSocket;

namespace quentaris::owserver {

class RequestQueue;

// What one client may cost the server.
struct ConnectionLimits {
    qint32 payloadLimit = 4096;                    // a path and a value, with room to spare
    std::chrono::milliseconds firstRequest{10000}; // from connecting to a request's first byte
    std::chrono::milliseconds wholeRequest{5000};  // from a request's first byte to its last
    std::chrono::milliseconds idle{60000};         // a persistent connection between requests
    qint64 unsentLimit = 1 << 20;                  // answers the client does not take
    std::chrono::milliseconds keepAlive{1000};     // while its request waits for the bus
};

// One client's connection: a small state machine fed by the event loop. It reads one request,
// hands it to the queue, sends keep-alive messages while it waits and the answer when it comes,
// then reads the next request if the client asked to stay connected, or closes. A client that
// sends what is no request, too much, too slowly or nothing at all, or that does not take its
// answers, is dropped alone; `finished` then tells the server.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket* socket, RequestQueue& queue, const ConnectionLimits& limits,
               QObject* parent = nullptr);
    ~Connection() override;

    // Starts the clock for the first request and reads what has come.
    void start();
    void close();

Q_SIGNALS:
    void finished();

private:
    void readRequest();
    void answer(const Request& request, const Reply& reply);
    void write(const QByteArray& bytes);
    void drop();

    QTcpSocket* socket_;
    RequestQueue& queue_;
    ConnectionLimits limits_;
    RequestReader reader_;
    QTimer deadline_;
    QTimer keepAlive_;
    bool waiting_ = false;
    bool closing_ = false;
    bool dropped_ = false;
};

} // namespace quentaris::owserver
