#include "owserver/MessageCodec.h"

#include "owserver/Protocol.h"

#include <QtEndian>

namespace quentaris::owserver {

namespace {

qint32 wordAt(QByteArrayView bytes, int index) {
    return qFromBigEndian<qint32>(bytes.data() + 4 * index);
}

// One answer message: the header words (version 0) and the payload.
QByteArray message(qint32 payloadLength, qint32 status, quint32 flags, qint32 size, qint32 offset,
                   QByteArrayView payload = {}) {
    QByteArray bytes(kHeaderBytes, Qt::Uninitialized);
    const qint32 words[] = {0, payloadLength, status, static_cast<qint32>(flags), size, offset};
    for (int index = 0; index < 6; ++index)
        qToBigEndian(words[index], bytes.data() + 4 * index);
    bytes.append(payload.data(), payload.size());
    return bytes;
}

QByteArray failure(qint32 status, quint32 flags) {
    return message(0, status, flags, 0, 0);
}

// The part of a value a read asks for: `size` bytes from `offset`.
QByteArray valueAnswer(const Request& request, const QByteArray& value, quint32 flags) {
    if (const std::optional<qint32> error = windowError(request))
        return failure(*error, flags);
    const QByteArray part = value.mid(request.offset, request.size);
    if (part.isEmpty())
        return message(0, 0, flags, 0, 0);
    const auto length = static_cast<qint32>(part.size());
    return message(length, length, flags, length, request.offset, part);
}

QByteArray listingAnswer(const Request& request, const Reply& reply, quint32 flags) {
    const auto type = static_cast<MessageType>(request.type);
    if (type == MessageType::Dir) {
        QByteArray bytes;
        for (const ListingEntry& entry : reply.entries()) {
            const auto length = static_cast<qint32>(entry.path.size());
            bytes += message(length + 1, 0, flags, length, 0, entry.path + '\0');
        }
        return bytes + message(0, 0, flags, 0, reply.abilities());
    }
    if (reply.entries().isEmpty())
        return message(0, 0, flags, 0, 0);
    const bool slashes = type == MessageType::DirAllSlash || type == MessageType::GetSlash;
    QByteArray joined;
    for (const ListingEntry& entry : reply.entries()) {
        if (!joined.isEmpty())
            joined += ',';
        joined += entry.path;
        if (slashes && entry.directory)
            joined += '/';
    }
    const auto length = static_cast<qint32>(joined.size());
    return message(length + 1, 0, flags, length, reply.abilities(), joined + '\0');
}

} // namespace

std::optional<RequestHeader> decodeRequestHeader(QByteArrayView bytes, qint32 payloadLimit) {
    if (bytes.size() < kHeaderBytes)
        return std::nullopt;
    RequestHeader header;
    header.version = wordAt(bytes, 0);
    header.payloadLength = wordAt(bytes, 1);
    header.type = wordAt(bytes, 2);
    header.flags = static_cast<quint32>(wordAt(bytes, 3));
    header.size = wordAt(bytes, 4);
    header.offset = wordAt(bytes, 5);
    if (header.payloadLength < 0 || header.payloadLength > payloadLimit)
        return std::nullopt;
    return header;
}

Request decodeRequest(const RequestHeader& header, QByteArrayView payload) {
    Request request;
    request.type = header.type;
    request.flags = header.flags;
    request.size = header.size;
    request.offset = header.offset;
    const qsizetype end = payload.indexOf('\0');
    if (end < 0) {
        request.path = payload.toByteArray();
        return request;
    }
    request.path = payload.first(end).toByteArray();
    if (static_cast<MessageType>(header.type) == MessageType::Write && header.size > 0) {
        const QByteArrayView rest = payload.sliced(end + 1);
        request.value = rest.first(std::min<qsizetype>(header.size, rest.size())).toByteArray();
    }
    return request;
}

std::optional<qint32> windowError(const Request& request) {
    if (request.size <= 0)
        return status::kBadSize;
    if (request.offset < 0)
        return status::kBadValue;
    return std::nullopt;
}

Reply Reply::failed(qint32 status) {
    Reply reply;
    reply.kind_ = Kind::Failed;
    reply.status_ = status;
    return reply;
}

Reply Reply::done() {
    return Reply();
}

Reply Reply::value(QByteArray bytes) {
    Reply reply;
    reply.kind_ = Kind::Value;
    reply.bytes_ = std::move(bytes);
    return reply;
}

Reply Reply::listing(QList<ListingEntry> entries, qint32 abilities) {
    Reply reply;
    reply.kind_ = Kind::Listing;
    reply.entries_ = std::move(entries);
    reply.abilities_ = abilities;
    return reply;
}

Reply Reply::presence(QByteArray code) {
    Reply reply;
    reply.kind_ = Kind::Presence;
    reply.bytes_ = std::move(code);
    return reply;
}

QByteArray encodeReply(const Request& request, const Reply& reply, quint32 flags) {
    switch (reply.kind()) {
    case Reply::Kind::Failed:
        return failure(reply.status(), flags);
    case Reply::Kind::Done: {
        // A write answers how many bytes it took.
        const bool write = static_cast<MessageType>(request.type) == MessageType::Write;
        return message(0, 0, flags, write ? static_cast<qint32>(request.value.size()) : 0, 0);
    }
    case Reply::Kind::Value:
        return valueAnswer(request, reply.bytes(), flags);
    case Reply::Kind::Listing:
        return listingAnswer(request, reply, flags);
    case Reply::Kind::Presence:
        return message(static_cast<qint32>(reply.bytes().size()), 0, flags, 0, 0, reply.bytes());
    }
    Q_UNREACHABLE();
}

QByteArray encodeKeepAlive() {
    return message(-1, 0, 0, 0, 0);
}

} // namespace quentaris::owserver
