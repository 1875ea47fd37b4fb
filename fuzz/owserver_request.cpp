// A client's bytes through the owserver request reader, path parser and answer encoder: no
// crash, never more buffered than one request, every request within its header's limits, every
// answer a chain of well-formed messages, and every device name found written back the same.

#include "Require.h"
#include "owserver/BusPath.h"
#include "owserver/MessageCodec.h"
#include "owserver/Protocol.h"
#include "owserver/RequestReader.h"
#include "owserver/ValueFormat.h"

#include <QtEndian>

using namespace quentaris;
using namespace quentaris::owserver;

namespace {

constexpr qint32 kPayloadLimit = 4096;

// Walks the answer's messages: each header's payload length is there, the last one ends it.
void requireWellFormed(const QByteArray& answer) {
    qsizetype position = 0;
    REQUIRE(!answer.isEmpty());
    while (position < answer.size()) {
        REQUIRE(answer.size() - position >= kHeaderBytes);
        const qint32 payload = qFromBigEndian<qint32>(answer.constData() + position + 4);
        REQUIRE(payload >= 0 && answer.size() - position - kHeaderBytes >= payload);
        position += kHeaderBytes + payload;
    }
}

void checkRequest(const Request& request) {
    REQUIRE(request.path.size() <= kPayloadLimit);
    REQUIRE(!request.path.contains('\0'));
    REQUIRE(request.value.size() <= std::max(request.size, 0));

    const std::optional<BusPath> path = parsePath(request.path);
    if (path &&
        (path->place == BusPath::Place::Device || path->place == BusPath::Place::Property)) {
        for (quint32 format = 0; format < 6; ++format) {
            const quint32 flags = format << flag::kNameFormatShift;
            REQUIRE(parseDeviceName(deviceName(path->code, flags)) == path->code);
        }
    }
    const QList<ListingEntry> entries{{request.path, true}, {request.value, false}};
    for (const Reply& reply :
         {Reply::failed(status::kNotFound), Reply::done(), Reply::value(request.value),
          Reply::value(request.path), Reply::listing(entries, ability::kAlarm),
          Reply::listing({}, 0), Reply::presence(QByteArray(8, '\0'))})
        requireWellFormed(encodeReply(request, reply, request.flags));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte sets how many bytes arrive at a time, as a slow or a fast client sends them;
    // the others are the stream.
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    RequestReader reader(kPayloadLimit);
    qsizetype position = 0;
    while (position < stream.size() && reader.state() != RequestReader::State::Refused) {
        REQUIRE(reader.wanted() > 0 && reader.wanted() <= kHeaderBytes + kPayloadLimit);
        position +=
            reader.append(stream.sliced(position, std::min(chunk, stream.size() - position)));
        if (reader.state() == RequestReader::State::Complete)
            checkRequest(reader.take());
    }
    REQUIRE(position <= stream.size());
    return 0;
}
