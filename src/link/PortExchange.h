#pragma once

#include "link/Clock.h"
#include "link/LinkAnswer.h"

#include <QByteArray>
#include <optional>

namespace quentaris {

class SerialPort;

// Bytes out to the bus interface and its answer bytes back, within the one-second time-out, for
// whichever kind of interface translates the bus operations.
class PortExchange {
public:
    // What came back: `count` bytes, or why not.
    struct Received {
        QByteArray bytes;
        std::optional<LinkError> error;
    };

    PortExchange(SerialPort& port, Clock& clock, const bool& ending);

    // Late answers and noise waiting from before must never become the next answer.
    std::optional<LinkError> drain();
    // Hands the bytes to the line in one piece: one system call and one wake-up of the far end,
    // and on a USB adapter one transfer.
    std::optional<LinkError> send(const QByteArray& bytes);
    // The next `count` bytes, all within the time-out; bytes beyond them go with the next drain.
    Received receive(qsizetype count);
    // Lets the far end work this long, pending events running.
    void wait(Clock::Duration duration);

    SerialPort& port() { return port_; }
    // The program asked to end: no more bus traffic.
    bool ending() const { return ending_; }

private:
    SerialPort& port_;
    Clock& clock_;
    const bool& ending_;
    QByteArray surplus_;
};

} // namespace quentaris
