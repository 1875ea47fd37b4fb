#pragma once

#include "owserver/MessageCodec.h"

#include <QByteArray>
#include <optional>

namespace quentaris::owserver {

// Reads one request at a time from a connection's bytes: the header, then the payload it
// announced. It never asks for more bytes than the request still lacks, so a connection holds at
// most one request's bytes, and a header announcing more than the limit is refused before any
// of its payload is read.
class RequestReader {
public:
    enum class State { Reading, Complete, Refused };

    explicit RequestReader(qint32 payloadLimit) : payloadLimit_(payloadLimit) {}

    // How many bytes the request still lacks; 0 once it is complete or refused.
    qsizetype wanted() const;
    // Takes bytes up to wanted() and returns how many it took.
    qsizetype append(QByteArrayView bytes);
    State state() const { return state_; }
    // Whether a byte of the next request has come.
    bool started() const { return !buffer_.isEmpty(); }
    // The complete request; the reader then waits for the next one.
    Request take();

private:
    qint32 payloadLimit_;
    QByteArray buffer_;
    std::optional<RequestHeader> header_;
    State state_ = State::Reading;
};

} // namespace quentaris::owserver
