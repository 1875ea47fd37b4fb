#pragma once

#include "link/BusAdapter.h"

#include <QByteArray>
#include <chrono>
#include <optional>

namespace quentaris {

// A DS2480B serial 1-Wire line driver at regular speed. It is detected at 9600 baud by a master
// reset (a break, then the timing byte) and its configuration read back, then switched to the
// fastest rate asked for when reading the rate back there proves that the line carries it; a
// line that does not gets the device started afresh at 9600 and keeps it there until the port
// opens anew. V reads back its strong pull-up duration, which a master reset would have undone.
// T and P are its 1-Wire reset (T: the short bit; P: presence 0, none or a short 1), I/D/Z its
// single time slots, R/W bytes in data mode, a run of them in one exchange. W 44h and W 48h, alone
// or at the end of a run, go out as time slots with the strong pull-up following the last, as
// parasite-powered sensors need it, which S also switches on; it lasts until the next operation
// ends it. A W whose byte the line read back otherwise fails with WrongEcho. L cannot be done: the
// DS2480B holds the line low only for a reset pulse. It and any other letter are refused before a
// byte goes out. A search pass goes to the search accelerator.
class Ds2480bAdapter final : public BusAdapter {
public:
    // After the timing byte: the device calibrates, or, when the break did not reach it, answers
    // the byte as a reset; either way nothing from it may stand for the configuration's answers.
    static constexpr std::chrono::milliseconds kCalibrationTime{5};
    // After the rate command: it leaves at the old rate and the device switches, before the port
    // follows.
    static constexpr std::chrono::milliseconds kRateSwitchTime{10};

    // `fastestRate`: one of the device's rates (9600, 19200, 57600, 115200); 9600 stays there.
    explicit Ds2480bAdapter(qint32 fastestRate);

    InterfaceKind kind() const override { return InterfaceKind::Ds2480b; }
    qint32 baudRate() const override;
    void portOpened() override;
    LinkAnswer carryOut(PortExchange& line, quint8 command, quint8 parameter) override;
    LinkBytes carryOutBytes(PortExchange& line, const ByteRun& run) override;
    LinkSearchPass searchPass(PortExchange& line, quint8 command,
                              const SearchDirections& directions) override;

private:
    // Drains, detects the device first unless `detection` says it is not needed, then runs
    // `operation`; a failure that leaves the device out of step makes the next operation start
    // with a detection.
    template <typename Outcome, typename Operation>
    Outcome detectedThen(PortExchange& line, bool detection, Operation operation);
    LinkAnswer operate(PortExchange& line, quint8 command, quint8 parameter);
    // 'V' once the device answered the master reset's configuration as it must, at the rate it
    // runs at from then on.
    LinkAnswer detect(PortExchange& line);
    // The master reset and the configuration at 9600 baud.
    LinkAnswer startAfresh(PortExchange& line);
    // True when the device and the port run at the fastest rate, proven by a read-back; false
    // when the line did not carry it.
    LinkOutcome<bool> speedUp(PortExchange& line);
    LinkAnswer echo(PortExchange& line);
    // The reset response's result bits.
    LinkAnswer reset(PortExchange& line);
    // The levels the slots read, bit i for slot i.
    LinkAnswer timeSlots(PortExchange& line, const QList<bool>& bits, bool pullUpAfter);
    // Bytes in data mode, one exchange; a W read back otherwise is WrongEcho.
    LinkBytes dataBytes(PortExchange& line, const ByteRun& run);
    // A W: the byte as the line carried it, or WrongEcho when that is not the byte written.
    LinkAnswer writeByte(PortExchange& line, quint8 byte);
    LinkSearchPass acceleratedPass(PortExchange& line, quint8 command,
                                   const SearchDirections& directions);
    LinkAnswer strongPullUp(PortExchange& line);
    std::optional<LinkError> endPullUp(PortExchange& line);
    // The switch to command mode when in data mode, to go in front of a command.
    QByteArray toCommandMode();
    // The switch to data mode when in command mode, to go in front of data bytes.
    QByteArray toDataMode();

    qint32 fastestRate_;
    bool detected_ = false;
    bool dataMode_ = false;
    bool pullUp_ = false;
    // The read-back at the fastest rate failed since the port opened.
    bool slowLine_ = false;
};

} // namespace quentaris
