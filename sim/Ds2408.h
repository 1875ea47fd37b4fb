#pragma once

#include "sim/FunctionBytes.h"
#include "sim/Slave.h"

#include <QByteArray>

namespace quentaris::sim {

// A DS2408 8-channel addressable switch (family 29h): eight open-drain outputs whose pins are
// sensed, and an activity latch per pin that any change of its level sets.
// READ PIO REGISTERS (F0h) takes TA1 TA2 and sends the register page from there to 008Fh (pin
// states at 0088h, output latches, activity latches, conditional search mask and polarity,
// control/status, FFh FFh), then the inverted CRC16 over command, address and data, then 1s.
// CHANNEL ACCESS READ (F5h) sends the pins again and again, an inverted CRC16 after every 32
// (over the command too the first time). CHANNEL ACCESS WRITE (5Ah) takes a data byte and its
// inverse, answers AAh and the pins as they are then, and takes the next data byte; a wrong
// inverse leaves only 1s until the reset. RESET ACTIVITY LATCHES (C3h) clears them and sends AAh
// until the reset.
class Ds2408 final : public Slave {
public:
    static constexpr quint8 kFamily = 0x29;
    static constexpr quint8 kReadPioRegisters = 0xF0;
    static constexpr quint8 kChannelAccessRead = 0xF5;
    static constexpr quint8 kChannelAccessWrite = 0x5A;
    static constexpr quint8 kResetActivityLatches = 0xC3;
    static constexpr quint8 kConfirmation = 0xAA;
    static constexpr int kPioLogicState = 0x88;
    static constexpr int kRegisterPageEnd = 0x8F;
    static constexpr int kChannelReadBlock = 32;
    // Control/status after power-on with VCC: VCCP (bit 7) and the power-on reset latch PORL
    // (bit 3) set.
    static constexpr quint8 kPowerOnControlStatus = 0x88;

    explicit Ds2408(const RomCode& rom) : Slave(rom) {}

    // The output latches, bit n for PIO n: 1 leaves the transistor off (the power-on state), 0
    // pulls the pin low.
    quint8 latches() const { return latches_; }
    // What the outside world does to the pins, bit n for PIO n: 0 pulls it low (a closed
    // contact). A pin that changes sets its activity latch.
    void setExternalLevels(quint8 levels);
    void setExternalLevel(int channel, bool level);
    // The pin states: high only where neither the latch nor the outside pulls low.
    quint8 pins() const { return latches_ & external_; }
    quint8 activityLatches() const { return activity_; }

    // After `skipping` good ones, the next `count` check words of READ PIO REGISTERS and CHANNEL
    // ACCESS READ go out damaged, so that a master's check has something to catch.
    void damageCrcs(int count, int skipping = 0) {
        damagedCrcs_ = count;
        goodCrcsFirst_ = skipping;
    }
    // The next `count` AAh confirmations (of CHANNEL ACCESS WRITE or RESET ACTIVITY LATCHES) are
    // lost on the way to the master; what they confirm still takes effect.
    void loseConfirmations(int count) { lostConfirmations_ = count; }

protected:
    void enterFunctionLayer() override;
    bool functionDrive() const override;
    void functionSlotEnded(bool level) override;

private:
    enum class Function {
        Command,
        TakeAddressLow,
        TakeAddressHigh,
        SendRegisters,
        SendSamples,
        TakeData,
        TakeInverse,
        SendConfirmation,
        SendReadBack,
        SendConfirmations,
        Ignore
    };

    void byteTaken(quint8 byte);
    void setPins(quint8 latches, quint8 external);
    // The register page from `address` to its end and its check word, as sent.
    QByteArray registerRead(int address) const;
    // Appends the next of CHANNEL ACCESS READ: a fresh sample, or after 32 their check word.
    void sendNextSample() const;
    quint16 checkWordOf(const QByteArray& checked) const;
    quint8 confirmation();

    quint8 latches_ = 0xFF;
    quint8 external_ = 0xFF;
    quint8 activity_ = 0x00;
    quint8 searchMask_ = 0x00;
    quint8 searchPolarity_ = 0x00;
    quint8 controlStatus_ = kPowerOnControlStatus;
    Function function_ = Function::Ignore;
    // SendSamples and SendReadBack queue each byte as the master comes to read it.
    mutable FunctionBytes bytes_;
    quint8 data_ = 0;
    int address_ = 0;
    // CHANNEL ACCESS READ: the samples since the last check word, the command in front the
    // first time.
    mutable QByteArray samples_;
    mutable int damagedCrcs_ = 0;
    mutable int goodCrcsFirst_ = 0;
    int lostConfirmations_ = 0;
};

} // namespace quentaris::sim
