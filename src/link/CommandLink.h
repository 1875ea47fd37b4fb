#pragma once

#include "link/Clock.h"
#include "link/LinkAnswer.h"

#include <QMetaObject>
#include <chrono>

namespace quentaris {

class SerialPort;

// The one transaction with the bus interface: a frame "*", command, parameter out, the first
// byte back, or LinkError::TimedOut after one second of silence. Every bus operation goes
// through here.
class CommandLink {
public:
    static constexpr std::chrono::seconds kTimeout{1};
    // One transaction on the wire at 4800 baud: three bytes out, one back, ten bits each. What
    // the interface itself needs on top is not counted.
    static constexpr std::chrono::nanoseconds kWireTime{40'000'000'000 / 4800};

    CommandLink(SerialPort& port, Clock& clock);
    ~CommandLink();
    CommandLink(const CommandLink&) = delete;
    CommandLink& operator=(const CommandLink&) = delete;

    // Opens the port when closed, drains what waits, writes the frame and waits for the answer.
    // Refused with LinkError::Busy while another transaction waits for its answer.
    LinkAnswer SEND_COMMAND(quint8 command, quint8 parameter);
    // One second during which pending events keep running; cut short when the program ends.
    void WAIT_ONE_SECOND();
    // The same for any duration on the link's clock: a conversion, an EEPROM write.
    void wait(Clock::Duration duration);

    // From now on every transaction fails with LinkError::Ending, also the one waiting now, so
    // that long operations stop promptly when the program is asked to end.
    void requestEnd();
    bool ending() const { return ending_; }

    // False from a transaction that got no answer (silence, a port that failed or went away)
    // until one is answered again, and while the port is closed: then the interface itself is
    // out of reach, not just one slave, and a long operation stops instead of asking again.
    bool answering() const;

    SerialPort& port() { return port_; }
    Clock& clock() { return clock_; }

private:
    LinkAnswer transact(quint8 command, quint8 parameter);

    SerialPort& port_;
    Clock& clock_;
    bool waiting_ = false;
    bool ending_ = false;
    bool answered_ = true;
    QMetaObject::Connection wakeOnBytes_;
};

} // namespace quentaris
