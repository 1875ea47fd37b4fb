#include "sim/Ds2413.h"

namespace quentaris::sim {

quint8 Ds2413::statusByte() const {
    quint8 low = 0;
    for (int channel = 0; channel < 2; ++channel) {
        // Open drain: the pin is high only when neither the latch nor the outside pulls it low.
        const bool pin = latches_[channel] && external_[channel];
        low |= static_cast<quint8>((pin ? 1 : 0) << (2 * channel));
        low |= static_cast<quint8>((latches_[channel] ? 1 : 0) << (2 * channel + 1));
    }
    return static_cast<quint8>(low | ((~low & 0x0F) << 4));
}

void Ds2413::enterFunctionLayer() {
    function_ = Function::Command;
    bytes_.clear();
}

bool Ds2413::functionDrive() const {
    switch (function_) {
    case Function::SendStatus:
    case Function::SendWriteStatus:
        // The pins are sampled afresh for every status byte.
        if (bytes_.due())
            bytes_.append(sampledStatus());
        return bytes_.level();
    case Function::SendConfirmation:
        return bytes_.level();
    case Function::Command:
    case Function::TakeData:
    case Function::TakeInverse:
    case Function::Ignore:
        return true;
    }
    return true;
}

void Ds2413::functionSlotEnded(bool level) {
    switch (function_) {
    case Function::Ignore:
        return;
    case Function::SendStatus:
    case Function::SendConfirmation:
    case Function::SendWriteStatus:
        if (!bytes_.slotRead())
            return;
        if (function_ == Function::SendConfirmation)
            function_ = Function::SendWriteStatus;
        else if (function_ == Function::SendWriteStatus)
            function_ = Function::TakeData;
        return;
    case Function::Command:
    case Function::TakeData:
    case Function::TakeInverse:
        if (const std::optional<quint8> byte = bytes_.take(level))
            byteTaken(*byte);
        return;
    }
}

void Ds2413::byteTaken(quint8 byte) {
    switch (function_) {
    case Function::Command:
        if (byte == kPioAccessRead) {
            function_ = Function::SendStatus;
        } else if (byte == kPioAccessWrite) {
            function_ = Function::TakeData;
        } else {
            function_ = Function::Ignore;
        }
        return;
    case Function::TakeData:
        data_ = byte;
        function_ = Function::TakeInverse;
        return;
    case Function::TakeInverse:
        // A data byte that came through damaged changes nothing: the device waits for the next.
        if (static_cast<quint8>(~byte) != data_) {
            function_ = Function::TakeData;
            return;
        }
        latches_[0] = (data_ & 0x01) != 0;
        latches_[1] = (data_ & 0x02) != 0;
        function_ = Function::SendConfirmation;
        if (lostConfirmations_ > 0) {
            --lostConfirmations_;
            bytes_.send(0xFF);
        } else {
            bytes_.send(kConfirmation);
        }
        return;
    case Function::SendStatus:
    case Function::SendConfirmation:
    case Function::SendWriteStatus:
    case Function::Ignore:
        return;
    }
}

quint8 Ds2413::sampledStatus() const {
    quint8 byte = statusByte();
    if (goodStatusBytesFirst_ > 0) {
        --goodStatusBytesFirst_;
    } else if (damagedStatusBytes_ > 0) {
        --damagedStatusBytes_;
        byte ^= 0x01;
    }
    return byte;
}

} // namespace quentaris::sim
