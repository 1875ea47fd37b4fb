#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

// The owserver messages as bytes: requests in, answers out. Pure functions, no sockets.
namespace quentaris::owserver {

struct RequestHeader {
    qint32 version = 0;
    qint32 payloadLength = 0;
    qint32 type = 0;
    quint32 flags = 0;
    qint32 size = 0;
    qint32 offset = 0;
};

// The header of a request from its first 24 bytes. Nullopt for one that no client sends and that
// must cost nothing: a negative payload length, or one above `payloadLimit`.
std::optional<RequestHeader> decodeRequestHeader(QByteArrayView bytes, qint32 payloadLimit);

struct Request {
    qint32 type = 0;
    quint32 flags = 0;
    qint32 size = 0;
    qint32 offset = 0;
    QByteArray path;  // the payload up to its first NUL, or all of it (OWNet sends no NUL)
    QByteArray value; // WRITE: what follows the path's NUL, at most `size` bytes
};

// A request from its header and the payload the header announced.
Request decodeRequest(const RequestHeader& header, QByteArrayView payload);

// The status that refuses a READ's or WRITE's size and offset: no bytes at all, or bytes from
// before the value's start. Nullopt for a size above 0 and an offset of 0 or more, however large.
std::optional<qint32> windowError(const Request& request);

// One entry of a listing, with the full path a client asks for it by.
struct ListingEntry {
    QByteArray path;
    bool directory = false;
    friend bool operator==(const ListingEntry&, const ListingEntry&) = default;
};

// What a request is answered: an error, a plain success, a value, a listing or the code of a
// device found. Each request type turns it into its own messages (encodeReply).
class Reply {
public:
    enum class Kind { Failed, Done, Value, Listing, Presence };

    static Reply failed(qint32 status);
    static Reply done();
    static Reply value(QByteArray bytes);
    static Reply listing(QList<ListingEntry> entries, qint32 abilities);
    // The eight code bytes in bus order; zeros for a path that names no device.
    static Reply presence(QByteArray code);

    Kind kind() const { return kind_; }
    qint32 status() const { return status_; }
    const QByteArray& bytes() const { return bytes_; }
    const QList<ListingEntry>& entries() const { return entries_; }
    qint32 abilities() const { return abilities_; }
    bool operator==(const Reply&) const = default;

private:
    Kind kind_ = Kind::Done;
    qint32 status_ = 0;
    QByteArray bytes_;
    QList<ListingEntry> entries_;
    qint32 abilities_ = 0;
};

// The messages that answer `request` with `reply`, the answer's flag word `flags` in each. A
// value is cut to the request's size from its offset; a DIR listing is one message per entry
// and a last one without payload, the other listings one message with the entries joined by
// commas (directories ending in '/' for DIRALLSLASH and GETSLASH).
QByteArray encodeReply(const Request& request, const Reply& reply, quint32 flags);

// The message that tells a waiting client the server is still working on its request.
QByteArray encodeKeepAlive();

} // namespace quentaris::owserver
