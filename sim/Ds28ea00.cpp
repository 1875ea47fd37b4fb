#include "sim/Ds28ea00.h"

namespace quentaris::sim {

bool Ds28ea00::enLevel() const {
    if (enWireBroken_)
        return true;
    return upstream_ ? upstream_->pioaLevel() : false;
}

bool Ds28ea00::answersConditionalReadRom() const {
    return chainState_ == ChainState::On && !enLevel();
}

void Ds28ea00::enterFunctionLayer() {
    TemperatureSensor::enterFunctionLayer();
    step_ = Step::Command;
    chainBytes_.clear();
}

bool Ds28ea00::functionDrive() const {
    switch (step_) {
    case Step::Command:
    case Step::Thermometer:
        return TemperatureSensor::functionDrive();
    case Step::Answer:
        return chainBytes_.level();
    case Step::TakeControl:
    case Step::TakeInverse:
        return true;
    }
    return true;
}

void Ds28ea00::functionSlotEnded(bool level) {
    switch (step_) {
    case Step::Thermometer:
        TemperatureSensor::functionSlotEnded(level);
        return;
    case Step::Answer:
        chainBytes_.slotRead();
        return;
    case Step::Command:
        // The thermometer sees the command too; CHAIN is unknown to it, so it then stays quiet.
        TemperatureSensor::functionSlotEnded(level);
        break;
    case Step::TakeControl:
    case Step::TakeInverse:
        break;
    }
    const std::optional<quint8> byte = chainBytes_.take(level);
    if (!byte)
        return;
    switch (step_) {
    case Step::Command:
        step_ = *byte == kChain ? Step::TakeControl : Step::Thermometer;
        return;
    case Step::TakeControl:
        control_ = *byte;
        step_ = Step::TakeInverse;
        return;
    case Step::TakeInverse:
        // The same answer again and again until the reset.
        chainBytes_.sendRepeating(chainControl(control_, *byte));
        step_ = Step::Answer;
        return;
    case Step::Thermometer:
    case Step::Answer:
        return;
    }
}

quint8 Ds28ea00::chainControl(quint8 control, quint8 inverse) {
    if (static_cast<quint8>(~control) != inverse)
        return kRefusal;
    switch (control) {
    case kChainOff:
        chainState_ = ChainState::Off;
        break;
    case kChainOn:
        chainState_ = ChainState::On;
        break;
    case kChainDone:
        if (chainFault_ == ChainFault::RefusesDone)
            return kRefusal;
        if (chainFault_ != ChainFault::StaysOnAfterDone)
            chainState_ = ChainState::Done;
        break;
    default:
        return kRefusal;
    }
    return kConfirmation;
}

} // namespace quentaris::sim
