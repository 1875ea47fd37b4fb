#include "sim/Ds2438.h"

#include "sim/Crc8.h"

#include <algorithm>
#include <cmath>

namespace quentaris::sim {

namespace {

// Status bits a copy cannot change: TB, NVB, ADB (busy flags) and the unused bit 7.
constexpr quint8 kConfigurationBits = 0x0F;
constexpr int kThresholdByte = 7;

void putWord(Ds2438::Page& page, int at, quint16 word) {
    page[at] = static_cast<quint8>(word & 0xFF);
    page[at + 1] = static_cast<quint8>(word >> 8);
}

} // namespace

Ds2438::Ds2438(const RomCode& rom, double celsius) : Slave(rom), celsius_(celsius) {
    memory_[0][0] = kPowerOnStatus;
    // Page 1's last byte is reserved and reads as 1s.
    memory_[1][7] = 0xFF;
    scratchpads_ = memory_;
}

void Ds2438::enterFunctionLayer() {
    function_ = Function::Command;
    bytes_.clear();
}

bool Ds2438::functionDrive() const {
    if (function_ != Function::Send)
        return true;
    // Past the CRC only 1s.
    return bytes_.level();
}

void Ds2438::functionSlotEnded(bool level) {
    switch (function_) {
    case Function::Ignore:
        return;
    case Function::Send:
        bytes_.slotRead();
        return;
    case Function::Command:
    case Function::TakePage:
    case Function::Write:
        if (const std::optional<quint8> byte = bytes_.take(level))
            byteTaken(*byte);
        return;
    }
}

void Ds2438::byteTaken(quint8 byte) {
    switch (function_) {
    case Function::Command:
        command_ = byte;
        if (byte == kConvertT) {
            // Two's complement in 1/256 degC with 13 significant bits: 0.03125 degC steps.
            const long steps = std::lround(std::clamp(celsius_, -128.0, 127.96875) * 32);
            putWord(memory_[0], 1, static_cast<quint16>(steps * 8));
            function_ = Function::Ignore;
        } else if (byte == kConvertV) {
            const double volts = (memory_[0][0] & kAdBit) ? vdd_ : vad_;
            putWord(memory_[0], 3,
                    static_cast<quint16>(std::clamp(std::lround(volts * 100), 0L, 1023L)));
            function_ = Function::Ignore;
        } else if (byte == kWriteScratchpad || byte == kCopyScratchpad || byte == kRecallMemory ||
                   byte == kReadScratchpad) {
            function_ = Function::TakePage;
        } else {
            function_ = Function::Ignore;
        }
        return;
    case Function::TakePage:
        commandWithPage(byte);
        return;
    case Function::Write:
        scratchpads_[page_][written_] = byte;
        // The configuration takes effect as written: masters (owserver among them) set AD this way
        // on real devices and convert without a COPY SCRATCHPAD.
        if (page_ == 0 && written_ == 0)
            takeConfiguration(byte);
        if (++written_ == int(Page().size()))
            function_ = Function::Ignore;
        return;
    case Function::Send:
    case Function::Ignore:
        return;
    }
}

void Ds2438::commandWithPage(quint8 page) {
    function_ = Function::Ignore;
    if (page >= kPages)
        return;
    page_ = page;
    switch (command_) {
    case kWriteScratchpad:
        written_ = 0;
        function_ = Function::Write;
        return;
    case kCopyScratchpad:
        if (page_ == 0) {
            // Temperature, voltage and current are the converters' own.
            takeConfiguration(scratchpads_[0][0]);
            memory_[0][kThresholdByte] = scratchpads_[0][kThresholdByte];
        } else {
            memory_[page_] = scratchpads_[page_];
        }
        return;
    case kRecallMemory:
        scratchpads_[page_] = memory_[page_];
        return;
    case kReadScratchpad:
        sendScratchpad();
        function_ = Function::Send;
        return;
    default:
        return;
    }
}

void Ds2438::takeConfiguration(quint8 byte) {
    quint8& status = memory_[0][0];
    status = static_cast<quint8>((status & ~kConfigurationBits) | (byte & kConfigurationBits));
}

void Ds2438::sendScratchpad() {
    const Page& scratchpad = scratchpads_[page_];
    quint8 crc = crc8(scratchpad);
    if (goodReadsFirst_ > 0) {
        --goodReadsFirst_;
    } else if (damagedReads_ > 0) {
        --damagedReads_;
        crc ^= kCheckByteDamage;
    }
    bytes_.send(scratchpad);
    bytes_.append(crc);
}

} // namespace quentaris::sim
