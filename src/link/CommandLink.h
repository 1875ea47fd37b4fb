#pragma once

#include "link/BusAdapter.h"
#include "link/Clock.h"
#include "link/Ds2480bCommands.h"
#include "link/LinkAnswer.h"
#include "link/PortExchange.h"

#include <QMetaObject>
#include <chrono>
#include <memory>

namespace quentaris {

class SerialPort;

// The one transaction with the bus interface: an operation by the bus interface's letter and
// parameter out, its answer back, or LinkError::TimedOut after one second of silence. Every bus
// operation goes through here. The link also owns the port's life: opening, closing and
// renumbering go through it, so that the port runs at the line speed of the kind of interface in
// use and the interface's adapter knows when it must start afresh.
class CommandLink {
public:
    static constexpr std::chrono::seconds kTimeout{1};
    // One transaction on the wire at 4800 baud: three bytes out, one back, ten bits each. What
    // the interface itself needs on top is not counted.
    static constexpr std::chrono::nanoseconds kWireTime{40'000'000'000 / 4800};

    CommandLink(SerialPort& port, Clock& clock, InterfaceKind kind = InterfaceKind::BusInterface);
    ~CommandLink();
    CommandLink(const CommandLink&) = delete;
    CommandLink& operator=(const CommandLink&) = delete;

    // Opens the port at the interface's line speed; true when open (also when it already was).
    bool openPort();
    void closePort();
    // Fails (false, number unchanged) while the port is open or for a number below 1.
    bool setPortNumber(int number);
    InterfaceKind kind() const { return adapter_->kind(); }
    // From now on operations are translated for this kind; an open port takes its line speed and
    // the interface is asked afresh.
    void setKind(InterfaceKind kind);

    // Opens the port when closed, then carries out the operation and waits for the answer.
    // Refused with LinkError::Busy while another transaction waits for its answer.
    LinkAnswer SEND_COMMAND(quint8 command, quint8 parameter);
    // W and R operations as SEND_COMMAND would carry them out one after the other, in one
    // exchange where the interface allows it: the answers in order (a W's echo, an R's byte), or
    // the first failure and no answer. A run with another letter is refused with Unsupported
    // before a byte goes out.
    LinkBytes exchangeBytes(const ByteRun& run);
    // One pass of the ROM search (SEARCH ROM or ALARM SEARCH as `command`) carried out by the
    // interface itself, taking `directions` where the slaves disagree; Unsupported where the
    // interface has no search of its own.
    LinkSearchPass searchPass(quint8 command, const SearchDirections& directions);
    // The fastest line speed a DS2480B is switched to once detected (9600, 19200, 57600 or
    // 115200, at first the last; 9600 keeps it there). The interface is asked afresh.
    void setFastestBaudRate(qint32 baud);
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

    const SerialPort& port() const { return port_; }
    Clock& clock() { return clock_; }

private:
    // The one way every transaction goes: refused while ending or busy, the port opened first,
    // whether the interface answers noted.
    template <typename Outcome, typename Operation> Outcome transact(Operation operation);
    void useAdapter(InterfaceKind kind);

    SerialPort& port_;
    Clock& clock_;
    qint32 fastestBaudRate_ = ds2480b::kFastestBaudRate;
    std::unique_ptr<BusAdapter> adapter_;
    bool waiting_ = false;
    bool ending_ = false;
    bool answered_ = true;
    PortExchange exchange_;
    QMetaObject::Connection wakeOnBytes_;
};

} // namespace quentaris
