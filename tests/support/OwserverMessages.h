#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <QtEndian>

namespace quentaris::testing {

inline constexpr int kOwserverHeaderBytes = 24;

// Six words in network byte order.
inline QByteArray owserverWords(std::initializer_list<qint32> words) {
    QByteArray bytes;
    for (const qint32 word : words) {
        char big[4];
        qToBigEndian(word, big);
        bytes.append(big, 4);
    }
    return bytes;
}

// A request as ow-shell sends it: the path ended by NUL, then a WRITE's value.
inline QByteArray owserverRequest(qint32 type, const QByteArray& path, quint32 flags = 0,
                                  qint32 size = 65536, qint32 offset = 0,
                                  const QByteArray& value = {}) {
    const QByteArray payload = path + '\0' + value;
    return owserverWords({0, qint32(payload.size()), type, qint32(flags),
                          value.isEmpty() ? size : qint32(value.size()), offset}) +
           payload;
}

// The messages of an answer, keep-alive messages left out: their number depends on time alone.
// What is left over after the last whole message is kept as one more entry.
inline QList<QByteArray> owserverAnswer(QByteArray bytes) {
    QList<QByteArray> messages;
    while (bytes.size() >= kOwserverHeaderBytes) {
        const qint32 length = qFromBigEndian<qint32>(bytes.constData() + 4);
        const qsizetype size = kOwserverHeaderBytes + std::max(length, 0);
        if (bytes.size() < size)
            break;
        if (length >= 0)
            messages.append(bytes.left(size));
        bytes.remove(0, size);
    }
    if (!bytes.isEmpty())
        messages.append(bytes);
    return messages;
}

// One request on a connection of its own to a server in another process: every byte of the
// answer until the server closes, or nothing when it could not be reached.
inline QByteArray owserverExchange(quint16 port, const QByteArray& request,
                                   int patienceMs = 60000) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(patienceMs))
        return {};
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(patienceMs))
        answer += socket.readAll();
    return answer + socket.readAll();
}

} // namespace quentaris::testing
