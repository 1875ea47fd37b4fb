#pragma once

#include <QtGlobal>
#include <optional>
#include <utility>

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

// The outcome of one transaction: what it gave, or why there is nothing. Silence is an error
// like the others, never a value made up: no caller can take a time-out for a presence pulse, a
// disagreement in the search or a 00 byte.
template <typename Value> class LinkOutcome {
public:
    static LinkOutcome answered(Value value) { return LinkOutcome(std::move(value), {}); }
    static LinkOutcome failed(LinkError error) { return LinkOutcome({}, error); }

    bool ok() const { return value_.has_value(); }
    // Only meaningful when ok().
    const Value& value() const { return value_.value(); }
    LinkError error() const { return error_.value(); }

private:
    LinkOutcome(std::optional<Value> value, std::optional<LinkError> error)
        : value_(std::move(value)), error_(error) {}

    std::optional<Value> value_;
    std::optional<LinkError> error_;
};

// The outcome of one operation by the bus interface's letters: its answer byte, or why there is
// none.
class LinkAnswer : public LinkOutcome<quint8> {
public:
    static LinkAnswer answered(quint8 byte) { return LinkAnswer(LinkOutcome::answered(byte)); }
    static LinkAnswer failed(LinkError error) { return LinkAnswer(LinkOutcome::failed(error)); }

    // Only meaningful when ok().
    quint8 byte() const { return value(); }
    // True when the transaction went through and answered exactly `expected`.
    bool is(quint8 expected) const { return ok() && byte() == expected; }

private:
    explicit LinkAnswer(LinkOutcome outcome) : LinkOutcome(std::move(outcome)) {}
};

} // namespace quentaris
