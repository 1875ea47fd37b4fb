#pragma once

#include "sim/SerialDevice.h"

#include <array>
#include <chrono>
#include <optional>

namespace quentaris::sim {

// The DS2480B serial 1-Wire line driver. After a master reset (power-up, a break) it takes the
// first byte as its timing byte and answers nothing; then it works in command mode (resets,
// single bits, pulses, configuration, search accelerator) or data mode (every byte a 1-Wire
// byte, answered with the byte read back; E3h switches back unless sent twice). Every speed
// runs at regular timing, and the 12 V programming pulse behaves as the strong pull-up.
class Ds2480b final : public SerialDevice {
public:
    Ds2480b();

    OneWireBus& bus() override { return bus_; }
    // 9600 after a master reset; the baud rate parameter changes it, from the next byte on and
    // for the answer to the command that changes it.
    qint32 baudRate() const override;
    QByteArray receive(const QByteArray& bytes) override;
    void masterReset() override;
    int transactions() const override { return transactions_; }
    // Each byte takes its time to come in, then its work on the bus (resets, slots, strong
    // pull-ups), then each answer byte its time to go out; the next byte comes in meanwhile.
    std::unique_ptr<LinePacing> pacing() override;

    // The value code (0-7) of a configuration parameter (1-7).
    quint8 parameter(quint8 code) const { return parameters_.at(code); }
    bool dataMode() const { return mode_ == Mode::Data; }
    // Whether the strong pull-up holds the line until the pulse termination command.
    bool pullUpHeld() const { return heldPulse_.has_value(); }
    // The time the bytes of the last receive() kept the bus busy.
    std::chrono::nanoseconds lastBusTime() const { return busTime_; }
    // The rate the bytes of the last receive() came in at.
    qint32 lastReceiveRate() const { return receiveRate_; }

private:
    enum class Mode { Command, Data };

    QByteArray command(quint8 byte);
    QByteArray dataByte(quint8 byte);
    QByteArray searchByte(quint8 byte);
    quint8 reset();
    // Strong pull-up; the response byte when it ends by its duration, nothing when it holds the
    // line until the termination command, which then sends `response`.
    QByteArray pullUp(quint8 response);
    bool slot(bool bit);

    OneWireBus bus_;
    Mode mode_ = Mode::Command;
    bool calibrated_ = false;
    // In data mode an E3h came: the next byte says whether it was a switch or a data byte.
    bool escape_ = false;
    bool searchAccelerator_ = false;
    // The ROM bit the next search accelerator byte starts at.
    int searchBit_ = 0;
    bool pullUpArmed_ = false;
    std::optional<quint8> heldPulse_;
    std::array<quint8, 8> parameters_{};
    int transactions_ = 0;
    std::chrono::nanoseconds busTime_{0};
    qint32 receiveRate_ = 0;
};

} // namespace quentaris::sim
