#pragma once

#include <QtGlobal>
#include <optional>

namespace quentaris {

enum class LinkError {
    TimedOut,    // nothing came back within the time-out
    OpenFailed,  // the port could not be opened
    WriteFailed, // the frame could not be written
    ReadFailed,  // the waiting bytes could not be read
    Busy,        // another transaction is waiting for its answer
    Ending,      // the program is ending; no more bus traffic
    Unexpected,  // the interface answered what it never would: it is out of step
    Unsupported, // the interface in use cannot carry out this operation
    WrongEcho,   // a byte written came back otherwise: it did not go out as written (a
                 // collision, a line held low)
};

// The outcome of one transaction: the answer byte, or why there is none. Silence is an error
// like the others, never an answer 0: no caller can take a time-out for a presence pulse, a
// disagreement in the search or a 00 byte.
class LinkAnswer {
public:
    static LinkAnswer answered(quint8 byte) { return LinkAnswer(byte, {}); }
    static LinkAnswer failed(LinkError error) { return LinkAnswer({}, error); }

    bool ok() const { return byte_.has_value(); }
    // Only meaningful when ok().
    quint8 byte() const { return byte_.value(); }
    LinkError error() const { return error_.value(); }
    // True when the transaction went through and answered exactly `expected`.
    bool is(quint8 expected) const { return byte_ == expected; }

private:
    LinkAnswer(std::optional<quint8> byte, std::optional<LinkError> error)
        : byte_(byte), error_(error) {}

    std::optional<quint8> byte_;
    std::optional<LinkError> error_;
};

} // namespace quentaris
