#include "sim/Ds2423.h"

#include "sim/Crc16.h"

namespace quentaris::sim {

namespace {

constexpr int kMemoryBytes = Ds2423::kPages * Ds2423::kPageBytes;

void appendLittleEndian(QByteArray& bytes, quint32 value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

std::span<const quint8> spanOf(const QByteArray& bytes) {
    return {reinterpret_cast<const quint8*>(bytes.constData()), size_t(bytes.size())};
}

} // namespace

quint32 Ds2423::counter(int page) const {
    return page < kFirstCounterPage ? kNoCounter : counters_.at(page - kFirstCounterPage);
}

void Ds2423::setCounter(int page, quint32 value) {
    counters_.at(page - kFirstCounterPage) = value;
}

void Ds2423::countFallingEdges(int input, quint32 edges) {
    // The counters are 32 bits wide and wrap as the chip's do.
    counters_.at(kInputAPage - kFirstCounterPage + input) += edges;
}

void Ds2423::setMemory(int address, const QByteArray& bytes) {
    for (const char byte : bytes)
        memory_[address++ % kMemoryBytes] = static_cast<quint8>(byte);
}

void Ds2423::enterFunctionLayer() {
    function_ = Function::Command;
    bytes_.clear();
}

bool Ds2423::functionDrive() const {
    if (function_ != Function::Send)
        return true;
    if (bytes_.due())
        preparePage();
    return bytes_.level();
}

void Ds2423::functionSlotEnded(bool level) {
    switch (function_) {
    case Function::Ignore:
        return;
    case Function::Send:
        bytes_.slotRead();
        return;
    case Function::Command:
    case Function::TakeAddressLow:
    case Function::TakeAddressHigh:
        if (const std::optional<quint8> byte = bytes_.take(level))
            byteTaken(*byte);
        return;
    }
}

void Ds2423::byteTaken(quint8 byte) {
    switch (function_) {
    case Function::Command:
        command_ = byte;
        function_ = byte == kReadMemory || byte == kReadMemoryCounter ? Function::TakeAddressLow
                                                                      : Function::Ignore;
        return;
    case Function::TakeAddressLow:
        address_ = byte;
        function_ = Function::TakeAddressHigh;
        return;
    case Function::TakeAddressHigh:
        address_ |= byte << 8;
        function_ = Function::Send;
        firstPage_ = true;
        return;
    case Function::Send:
    case Function::Ignore:
        return;
    }
}

void Ds2423::preparePage() const {
    if (address_ >= kMemoryBytes)
        return;
    const auto* memory = reinterpret_cast<const char*>(memory_.data());
    if (command_ == kReadMemory) {
        bytes_.send(QByteArrayView(memory + address_, kMemoryBytes - address_));
        address_ = kMemoryBytes;
        return;
    }
    const int page = address_ / kPageBytes;
    const int pageEnd = (page + 1) * kPageBytes;
    QByteArray checked;
    if (firstPage_) {
        checked += static_cast<char>(kReadMemoryCounter);
        checked += static_cast<char>(address_ & 0xFF);
        checked += static_cast<char>(address_ >> 8);
    }
    QByteArray sending(memory + address_, pageEnd - address_);
    appendLittleEndian(sending, counter(page));
    appendLittleEndian(sending, 0);
    checked += sending;
    quint16 word = static_cast<quint16>(~crc16(spanOf(checked)));
    if (goodPagesFirst_ > 0) {
        --goodPagesFirst_;
    } else if (damagedPages_ > 0) {
        --damagedPages_;
        word ^= kCheckByteDamage;
    }
    sending += static_cast<char>(word & 0xFF);
    sending += static_cast<char>(word >> 8);
    bytes_.send(sending);
    address_ = pageEnd;
    firstPage_ = false;
}

} // namespace quentaris::sim
