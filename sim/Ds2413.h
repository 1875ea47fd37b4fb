#pragma once

#include "sim/FunctionBytes.h"
#include "sim/Slave.h"

#include <array>

namespace quentaris::sim {

// A DS2413 dual channel addressable switch (family 3Ah): two open-drain outputs whose pins are
// also sensed. PIO ACCESS READ (F5h) sends the status byte again and again until a reset;
// PIO ACCESS WRITE (5Ah) takes a data byte and its inverse, then confirms with AAh and the new
// status byte, and waits for the next data byte.
class Ds2413 final : public Slave {
public:
    static constexpr quint8 kFamily = 0x3A;
    static constexpr quint8 kPioAccessRead = 0xF5;
    static constexpr quint8 kPioAccessWrite = 0x5A;
    static constexpr quint8 kConfirmation = 0xAA;

    explicit Ds2413(const RomCode& rom) : Slave(rom) {}

    // An output latch: true leaves the transistor off (the power-on state), false pulls the pin
    // low.
    bool latch(int channel) const { return latches_.at(channel); }
    // What the outside world does to a pin: false pulls it low (a closed contact).
    void setExternalLevel(int channel, bool level) { external_.at(channel) = level; }
    // The status byte: pin A, latch A, pin B, latch B in bits 0 to 3, their complements above.
    quint8 statusByte() const;
    // After `skipping` good ones, the next `count` status bytes go out with one bit flipped, so
    // that a master's check of the complement has something to catch.
    void damageStatusBytes(int count, int skipping = 0) {
        damagedStatusBytes_ = count;
        goodStatusBytesFirst_ = skipping;
    }

    // The next `count` writes take effect, but their AAh is lost on the way to the master.
    void loseConfirmations(int count) { lostConfirmations_ = count; }

protected:
    void enterFunctionLayer() override;
    bool functionDrive() const override;
    void functionSlotEnded(bool level) override;

private:
    enum class Function {
        Command,
        SendStatus,
        TakeData,
        TakeInverse,
        SendConfirmation,
        SendWriteStatus,
        Ignore
    };

    void byteTaken(quint8 byte);
    // The status byte as it goes out, faults included. It is sampled when the first slot of its
    // byte begins: a byte the master never reads counts for no fault.
    quint8 sampledStatus() const;

    std::array<bool, 2> latches_{true, true};
    std::array<bool, 2> external_{true, true};
    Function function_ = Function::Ignore;
    mutable FunctionBytes bytes_;
    quint8 data_ = 0;
    mutable int damagedStatusBytes_ = 0;
    mutable int goodStatusBytesFirst_ = 0;
    int lostConfirmations_ = 0;
};

} // namespace quentaris::sim
