#pragma once

#include "sim/FunctionBytes.h"
#include "sim/TemperatureSensor.h"

namespace quentaris::sim {

// A DS28EA00 thermometer with sequence detect (family 42h): a DS18B20's scratchpad, conversion
// and resolutions, plus the chain that lets a master find the devices' order along the cable.
// Its PIOB is the EN input, its PIOA the DONE output wired to the next device's EN; the first
// device's EN is tied to ground. CHAIN (99h) takes a control byte (OFF 3Ch, ON 5Ah, DONE 96h)
// and its inverse and then sends AAh until a reset, or 00h when the inverse did not match or the
// byte is none of the three. In chain ON, PIOA is pulled up and only a device whose EN is low
// answers CONDITIONAL READ ROM (0Fh); in DONE, PIOA pulls the next device's EN low. PIO ACCESS
// READ and WRITE are not modelled: the pins serve the chain only.
class Ds28ea00 final : public TemperatureSensor {
public:
    static constexpr quint8 kFamily = kFamilyDS28EA00;
    static constexpr quint8 kChain = 0x99;
    static constexpr quint8 kChainOff = 0x3C;
    static constexpr quint8 kChainOn = 0x5A;
    static constexpr quint8 kChainDone = 0x96;
    static constexpr quint8 kConfirmation = 0xAA;
    static constexpr quint8 kRefusal = 0x00;

    enum class ChainState { Off, On, Done };
    // Faults of a broken device: DONE refused with 00h, or confirmed with AAh while the device
    // stays ON (and goes on answering CONDITIONAL READ ROM).
    enum class ChainFault { None, RefusesDone, StaysOnAfterDone };

    Ds28ea00(const RomCode& rom, double celsius) : TemperatureSensor(rom, celsius) {}

    ChainState chainState() const { return chainState_; }
    void setChainFault(ChainFault fault) { chainFault_ = fault; }

    // The device before this one along the cable, whose PIOA drives this one's EN; null for the
    // first, whose EN is tied to ground.
    void setUpstream(const Ds28ea00* upstream) { upstream_ = upstream; }
    // A broken wire to EN: the pin's own pull-up holds it high.
    void setEnWireBroken(bool broken) { enWireBroken_ = broken; }

    // The level on PIOB (EN): low enables the device in chain ON.
    bool enLevel() const;
    // The level on PIOA (DONE): low only in chain DONE; pulled up otherwise (at power-on the PIO
    // output transistor is off and an on-chip resistor pulls the pin high).
    bool pioaLevel() const { return chainState_ != ChainState::Done; }

    bool answersConditionalReadRom() const override;

protected:
    void enterFunctionLayer() override;
    bool functionDrive() const override;
    void functionSlotEnded(bool level) override;

private:
    // Where the function layer is: the command byte still coming, a command of the thermometer,
    // or the steps of CHAIN.
    enum class Step { Command, Thermometer, TakeControl, TakeInverse, Answer };

    // Carries out a control byte and its inverse; the answer to send.
    quint8 chainControl(quint8 control, quint8 inverse);

    ChainState chainState_ = ChainState::Off;
    ChainFault chainFault_ = ChainFault::None;
    const Ds28ea00* upstream_ = nullptr;
    bool enWireBroken_ = false;

    Step step_ = Step::Command;
    // CHAIN's own bytes; the thermometer keeps its own.
    FunctionBytes chainBytes_;
    quint8 control_ = 0;
};

} // namespace quentaris::sim
