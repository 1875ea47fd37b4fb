#pragma once

#include "OwserverMessages.h"
#include "owserver/ListenAddress.h"

#include <QTcpSocket>
#include <QTest>
#include <QtEndian>
#include <optional>

namespace quentaris::testing {

inline constexpr int kClientPatienceMs = 10000;

// One answer message as the client sees it.
struct OwserverMessage {
    qint32 payloadLength = 0;
    qint32 status = 0;
    quint32 flags = 0;
    QByteArray payload;
};

// A client of a server in this event loop, on its own socket.
class OwserverClient {
public:
    explicit OwserverClient(const owserver::ListenAddress& address) {
        socket_.connectToHost(address.host, address.port);
        // The server accepts in this same event loop: wait in it, not beside it.
        if (!QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; },
                             kClientPatienceMs))
            qWarning("the client could not connect");
    }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    // The next message, keep-alive messages included; nullopt when none came in time.
    std::optional<OwserverMessage> next(int timeoutMs = kClientPatienceMs) {
        if (!QTest::qWaitFor([&] { return complete(); }, timeoutMs))
            return std::nullopt;
        OwserverMessage message;
        message.payloadLength = qFromBigEndian<qint32>(buffer_.constData() + 4);
        message.status = qFromBigEndian<qint32>(buffer_.constData() + 8);
        message.flags = qFromBigEndian<quint32>(buffer_.constData() + 12);
        const qint32 length = std::max(message.payloadLength, 0);
        message.payload = buffer_.mid(kOwserverHeaderBytes, length);
        buffer_.remove(0, kOwserverHeaderBytes + length);
        return message;
    }
    // The answer after any keep-alive messages.
    std::optional<OwserverMessage> answer() {
        std::optional<OwserverMessage> message = next();
        while (message && message->payloadLength < 0)
            message = next();
        return message;
    }
    bool closedWithin(int timeoutMs) {
        return QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                               timeoutMs);
    }
    void abort() { socket_.abort(); }
    // Takes no more bytes off the connection, so that the server's answers pile up in the
    // kernel's buffers and then in the server.
    void stopReading() { socket_.setReadBufferSize(1); }

private:
    bool complete() {
        buffer_ += socket_.readAll();
        if (buffer_.size() < kOwserverHeaderBytes)
            return false;
        const qint32 length = std::max(qFromBigEndian<qint32>(buffer_.constData() + 4), 0);
        return buffer_.size() >= kOwserverHeaderBytes + length;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
};

} // namespace quentaris::testing
