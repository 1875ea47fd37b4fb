#pragma once

#include "link/BusAdapter.h"

#include <QByteArray>
#include <chrono>
#include <optional>

namespace quentaris {

// A DS2480B serial 1-Wire line driver at 9600 baud, regular speed. It is detected by a master
// reset (a break, then the timing byte) and its configuration read back; V reads back its strong
// pull-up duration, which a master reset would have undone. T and P are its 1-Wire reset (T: the
// short bit; P: presence 0, none or a short 1), I/D/Z its single time slots, R/W bytes in data
// mode. W 44h and W 48h go out as time slots with the strong pull-up following the last, as
// parasite-powered sensors need it, which S also switches on; it lasts until the next operation
// ends it. A W whose byte the line read back otherwise fails with WrongEcho. L cannot be done:
// the DS2480B holds the line low only for a reset pulse. It and any other letter are refused
// before a byte goes out.
class Ds2480bAdapter final : public BusAdapter {
public:
    // After the timing byte: the device calibrates, or, when the break did not reach it, answers
    // the byte as a reset; either way nothing from it may stand for the configuration's answers.
    static constexpr std::chrono::milliseconds kCalibrationTime{5};

    InterfaceKind kind() const override { return InterfaceKind::Ds2480b; }
    qint32 baudRate() const override;
    void portOpened() override;
    LinkAnswer carryOut(PortExchange& line, quint8 command, quint8 parameter) override;

private:
    LinkAnswer operate(PortExchange& line, quint8 command, quint8 parameter);
    // 'V' once the device answered the master reset's configuration as it must.
    LinkAnswer detect(PortExchange& line);
    LinkAnswer echo(PortExchange& line);
    // The reset response's result bits.
    LinkAnswer reset(PortExchange& line);
    // The levels the slots read, bit i for slot i.
    LinkAnswer timeSlots(PortExchange& line, const QList<bool>& bits, bool pullUpAfter);
    LinkAnswer dataByte(PortExchange& line, quint8 byte);
    // A W: the byte as the line carried it, or WrongEcho when that is not the byte written.
    LinkAnswer writeByte(PortExchange& line, quint8 byte);
    LinkAnswer strongPullUp(PortExchange& line);
    std::optional<LinkError> endPullUp(PortExchange& line);
    // The switch to command mode when in data mode, to go in front of a command.
    QByteArray toCommandMode();

    bool detected_ = false;
    bool dataMode_ = false;
    bool pullUp_ = false;
};

} // namespace quentaris
