#include "sim/Ds2408.h"

#include "sim/Crc16.h"

#include <algorithm>

namespace quentaris::sim {

namespace {

std::span<const quint8> spanOf(const QByteArray& bytes) {
    return {reinterpret_cast<const quint8*>(bytes.constData()), size_t(bytes.size())};
}

void appendWord(QByteArray& bytes, quint16 word) {
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
}

} // namespace

void Ds2408::setExternalLevels(quint8 levels) {
    setPins(latches_, levels);
}

void Ds2408::setExternalLevel(int channel, bool level) {
    const quint8 bit = static_cast<quint8>(1u << channel);
    setPins(latches_, level ? (external_ | bit) : (external_ & ~bit));
}

void Ds2408::setPins(quint8 latches, quint8 external) {
    const quint8 before = pins();
    latches_ = latches;
    external_ = external;
    activity_ |= before ^ pins();
}

void Ds2408::enterFunctionLayer() {
    function_ = Function::Command;
    bytes_.clear();
}

bool Ds2408::functionDrive() const {
    // A byte is built when its first slot begins, so that a pin is sampled then.
    switch (function_) {
    case Function::SendSamples:
        if (bytes_.due())
            sendNextSample();
        return bytes_.level();
    case Function::SendReadBack:
        if (bytes_.due())
            bytes_.append(pins());
        return bytes_.level();
    case Function::SendRegisters:
    case Function::SendConfirmation:
    case Function::SendConfirmations:
        return bytes_.level();
    case Function::Command:
    case Function::TakeAddressLow:
    case Function::TakeAddressHigh:
    case Function::TakeData:
    case Function::TakeInverse:
    case Function::Ignore:
        return true;
    }
    return true;
}

void Ds2408::functionSlotEnded(bool level) {
    switch (function_) {
    case Function::Ignore:
        return;
    case Function::SendRegisters:
    case Function::SendSamples:
    case Function::SendConfirmation:
    case Function::SendReadBack:
    case Function::SendConfirmations:
        if (!bytes_.slotRead())
            return;
        if (function_ == Function::SendConfirmation) {
            function_ = Function::SendReadBack;
        } else if (function_ == Function::SendReadBack) {
            // The pins went out: the device takes the next data byte.
            function_ = Function::TakeData;
        }
        return;
    case Function::Command:
    case Function::TakeAddressLow:
    case Function::TakeAddressHigh:
    case Function::TakeData:
    case Function::TakeInverse:
        if (const std::optional<quint8> byte = bytes_.take(level))
            byteTaken(*byte);
        return;
    }
}

void Ds2408::byteTaken(quint8 byte) {
    switch (function_) {
    case Function::Command:
        if (byte == kReadPioRegisters) {
            function_ = Function::TakeAddressLow;
        } else if (byte == kChannelAccessRead) {
            function_ = Function::SendSamples;
            samples_ = QByteArray(1, static_cast<char>(kChannelAccessRead));
        } else if (byte == kChannelAccessWrite) {
            function_ = Function::TakeData;
        } else if (byte == kResetActivityLatches) {
            activity_ = 0;
            function_ = Function::SendConfirmations;
            bytes_.sendRepeating(confirmation());
        } else {
            function_ = Function::Ignore;
        }
        return;
    case Function::TakeAddressLow:
        address_ = byte;
        function_ = Function::TakeAddressHigh;
        return;
    case Function::TakeAddressHigh:
        address_ |= byte << 8;
        // An address past the register page gets only 1s.
        if (address_ > kRegisterPageEnd) {
            function_ = Function::Ignore;
            return;
        }
        // The pins are sampled as TA2 comes in, the whole page with them.
        function_ = Function::SendRegisters;
        bytes_.send(registerRead(address_));
        return;
    case Function::TakeData:
        data_ = byte;
        function_ = Function::TakeInverse;
        return;
    case Function::TakeInverse:
        // A data byte that came through damaged changes nothing, and the device falls silent.
        if (static_cast<quint8>(~byte) != data_) {
            function_ = Function::Ignore;
            return;
        }
        setPins(data_, external_);
        function_ = Function::SendConfirmation;
        bytes_.send(confirmation());
        return;
    case Function::SendRegisters:
    case Function::SendSamples:
    case Function::SendConfirmation:
    case Function::SendReadBack:
    case Function::SendConfirmations:
    case Function::Ignore:
        return;
    }
}

QByteArray Ds2408::registerRead(int address) const {
    QByteArray page;
    // 0000h to 0087h hold no defined data; the simulator sends 1s there.
    for (int at = address; at < kPioLogicState; ++at)
        page += char(0xFF);
    const quint8 registers[] = {pins(),          latches_,       activity_, searchMask_,
                                searchPolarity_, controlStatus_, 0xFF,      0xFF};
    for (int at = std::max(address, kPioLogicState); at <= kRegisterPageEnd; ++at)
        page += static_cast<char>(registers[at - kPioLogicState]);
    QByteArray checked;
    checked += static_cast<char>(kReadPioRegisters);
    checked += static_cast<char>(address & 0xFF);
    checked += static_cast<char>(address >> 8);
    checked += page;
    appendWord(page, checkWordOf(checked));
    return page;
}

void Ds2408::sendNextSample() const {
    // After 32 samples their check word, then a new block that the check starts over.
    if (bytes_.bytesSent() % (kChannelReadBlock + 2) == kChannelReadBlock) {
        QByteArray word;
        appendWord(word, checkWordOf(samples_));
        bytes_.append(word);
        samples_.clear();
        return;
    }
    const quint8 sample = pins();
    samples_ += static_cast<char>(sample);
    bytes_.append(sample);
}

quint16 Ds2408::checkWordOf(const QByteArray& checked) const {
    quint16 word = static_cast<quint16>(~crc16(spanOf(checked)));
    if (goodCrcsFirst_ > 0) {
        --goodCrcsFirst_;
    } else if (damagedCrcs_ > 0) {
        --damagedCrcs_;
        word ^= kCheckByteDamage;
    }
    return word;
}

quint8 Ds2408::confirmation() {
    if (lostConfirmations_ > 0) {
        --lostConfirmations_;
        return 0xFF;
    }
    return kConfirmation;
}

} // namespace quentaris::sim
