#include "owserver/Connection.h"

#include "owserver/Protocol.h"
#include "owserver/RequestQueue.h"

#include <QTcpSocket>

namespace quentaris::owserver {

Connection::Connection(QTcpSocket* socket, RequestQueue& queue, const ConnectionLimits& limits,
                       QObject* parent)
    : QObject(parent), socket_(socket), queue_(queue), limits_(limits),
      reader_(limits.payloadLimit) {
    socket_->setParent(this);
    // The socket holds no more than one request before the reader takes it.
    socket_->setReadBufferSize(kHeaderBytes + limits.payloadLimit);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &Connection::drop);
    connect(&keepAlive_, &QTimer::timeout, this, [this] { write(encodeKeepAlive()); });
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::readRequest);
    connect(socket_, &QTcpSocket::disconnected, this, &Connection::drop);
    connect(socket_, &QTcpSocket::errorOccurred, this, &Connection::drop);
}

void Connection::start() {
    deadline_.start(limits_.firstRequest);
    readRequest();
}

Connection::~Connection() {
    // Nothing more is written to a client that goes.
    socket_->disconnect(this);
}

void Connection::close() {
    drop();
}

void Connection::readRequest() {
    while (!waiting_ && !closing_ && !dropped_ && socket_->bytesAvailable() > 0) {
        const bool started = reader_.started();
        const QByteArray bytes = socket_->read(reader_.wanted());
        reader_.append(bytes);
        // The whole request must come within its time, however slowly its bytes trickle in.
        if (!started && reader_.started())
            deadline_.start(limits_.wholeRequest);
        if (reader_.state() == RequestReader::State::Refused) {
            drop();
            return;
        }
        if (reader_.state() != RequestReader::State::Complete)
            continue;
        deadline_.stop();
        waiting_ = true;
        keepAlive_.start(limits_.keepAlive);
        const Request request = reader_.take();
        queue_.submit(request, this,
                      [this, request](const Reply& reply) { answer(request, reply); });
    }
}

void Connection::answer(const Request& request, const Reply& reply) {
    keepAlive_.stop();
    waiting_ = false;
    const bool persistent = (request.flags & flag::kPersistent) != 0;
    write(encodeReply(request, reply, request.flags));
    if (dropped_)
        return;
    if (!persistent) {
        // Closed once the answer is out; a client that does not take it is dropped.
        closing_ = true;
        deadline_.start(limits_.wholeRequest);
        socket_->disconnectFromHost();
        return;
    }
    deadline_.start(limits_.idle);
    // The next request may have come already; read it from the event loop, not from inside the
    // read that may be answering now.
    QMetaObject::invokeMethod(this, &Connection::readRequest, Qt::QueuedConnection);
}

void Connection::write(const QByteArray& bytes) {
    if (dropped_)
        return;
    socket_->write(bytes);
    if (socket_->bytesToWrite() > limits_.unsentLimit)
        drop();
}

void Connection::drop() {
    if (dropped_)
        return;
    dropped_ = true;
    deadline_.stop();
    keepAlive_.stop();
    socket_->abort();
    Q_EMIT finished();
}

} // namespace quentaris::owserver
