#include "sim/TemperatureSensor.h"

#include "sim/Crc8.h"
#include "sim/TemperatureRegister.h"

#include <utility>

namespace quentaris::sim {

namespace {

constexpr quint8 kConvertT = 0x44;
constexpr quint8 kReadScratchpad = 0xBE;
constexpr quint8 kWriteScratchpad = 0x4E;
constexpr quint8 kCopyScratchpad = 0x48;
constexpr quint8 kRecallEeprom = 0xB8;
constexpr quint8 kReadPowerSupply = 0xB4;

constexpr int kTemperatureLsb = 0;
constexpr int kTemperatureMsb = 1;
constexpr int kAlarmHigh = 2;
constexpr int kAlarmLow = 3;
constexpr int kConfig = 4;
constexpr int kReserved = 5;
constexpr int kCountRemain = 6;
constexpr int kCountPerC = 7;

// Factory EEPROM: TH 75 degC, TL 70 degC, 12-bit resolution.
constexpr quint8 kFactoryAlarmHigh = 0x4B;
constexpr quint8 kFactoryAlarmLow = 0x46;
constexpr quint8 kFactoryConfig = 0x7F;
// Only the resolution bits of the config byte can be written; the others read as fixed.
constexpr quint8 kResolutionBits = 0x60;
constexpr quint8 kConfigFixedOnes = 0x1F;

constexpr double kPowerOnCelsius = 85.0;
constexpr quint8 kPowerOnCountRemain = 0x0C;

} // namespace

bool isTemperatureFamily(quint8 family) {
    return family == kFamilyDS18S20 || family == kFamilyDS1822 || family == kFamilyDS18B20;
}

TemperatureSensor::TemperatureSensor(const RomCode& rom, double celsius)
    : Slave(rom), celsius_(celsius) {
    const bool halfDegrees = family() == kFamilyDS18S20;
    eeprom_ = {kFactoryAlarmHigh, kFactoryAlarmLow, halfDegrees ? quint8(0xFF) : kFactoryConfig};
    recallEeprom();
    loadPowerOnReading();
}

void TemperatureSensor::loadPowerOnReading() {
    // Bytes 5..7 are reserved on the DS1822/DS18B20 and read as the DS18S20's after power-on.
    pad_[kReserved] = 0xFF;
    pad_[kCountRemain] = kPowerOnCountRemain;
    pad_[kCountPerC] = kCountPerDegree;
    const quint16 value = family() == kFamilyDS18S20
                              ? halfDegreeReading(kPowerOnCelsius).temperatureRegister
                              : sixteenthsRegister(kPowerOnCelsius, 12);
    pad_[kTemperatureLsb] = static_cast<quint8>(value);
    pad_[kTemperatureMsb] = static_cast<quint8>(value >> 8);
}

void TemperatureSensor::powerCycle() {
    recallEeprom();
    loadPowerOnReading();
    alarm_ = false;
}

void TemperatureSensor::setStuckAtPowerOn(bool stuck) {
    stuckAtPowerOn_ = stuck;
    if (stuck)
        loadPowerOnReading();
}

void TemperatureSensor::damageScratchpadCrc(std::optional<int> reads) {
    damagedReads_ = reads;
}

void TemperatureSensor::setTemperature(double celsius) {
    celsius_ = celsius;
    holdRaw_ = false;
}

void TemperatureSensor::setRawScratchpad(const std::array<quint8, 8>& bytes) {
    pad_ = bytes;
    holdRaw_ = true;
}

TemperatureSensor::Scratchpad TemperatureSensor::scratchpad() const {
    Scratchpad bytes{};
    std::copy(pad_.begin(), pad_.end(), bytes.begin());
    bytes[8] = crc8(pad_);
    return bytes;
}

int TemperatureSensor::resolutionBits() const {
    return 9 + ((pad_[kConfig] & kResolutionBits) >> 5);
}

void TemperatureSensor::convert() {
    if (stuckAtPowerOn_)
        return;
    if (!holdRaw_) {
        quint16 value = 0;
        if (family() == kFamilyDS18S20) {
            const HalfDegreeReading reading = halfDegreeReading(celsius_);
            value = reading.temperatureRegister;
            pad_[kCountRemain] = reading.countRemain;
            pad_[kCountPerC] = kCountPerDegree;
        } else {
            value = sixteenthsRegister(celsius_, resolutionBits());
            if (leavesUndefinedBitsSet_)
                value |= undefinedBits(resolutionBits());
        }
        pad_[kTemperatureLsb] = static_cast<quint8>(value);
        pad_[kTemperatureMsb] = static_cast<quint8>(value >> 8);
    }
    // The alarm compares whole degrees (the register without its fraction bits) with TH and TL.
    const auto value = static_cast<qint16>(pad_[kTemperatureLsb] | (pad_[kTemperatureMsb] << 8));
    const int degrees = family() == kFamilyDS18S20 ? value >> 1 : value >> 4;
    alarm_ = degrees >= static_cast<qint8>(pad_[kAlarmHigh]) ||
             degrees <= static_cast<qint8>(pad_[kAlarmLow]);
}

void TemperatureSensor::copyScratchpad() {
    if (eepromWriteFails_)
        return;
    eeprom_ = {pad_[kAlarmHigh], pad_[kAlarmLow], pad_[kConfig]};
}

void TemperatureSensor::strongPullUp() {
    switch (std::exchange(awaitingPower_, PoweredWork::None)) {
    case PoweredWork::Convert:
        convert();
        return;
    case PoweredWork::Copy:
        copyScratchpad();
        return;
    case PoweredWork::None:
        return;
    }
}

void TemperatureSensor::recallEeprom() {
    pad_[kAlarmHigh] = eeprom_[0];
    pad_[kAlarmLow] = eeprom_[1];
    pad_[kConfig] = eeprom_[2];
}

void TemperatureSensor::enterFunctionLayer() {
    function_ = Function::Command;
    bytes_.clear();
}

bool TemperatureSensor::functionDrive() const {
    switch (function_) {
    case Function::SendScratchpad:
        // Past the ninth byte the sensor stops driving: the master reads 1s.
        return bytes_.level();
    case Function::Answer:
        return answerLevel_;
    case Function::Command:
    case Function::WriteScratchpad:
    case Function::Ignore:
        return true;
    }
    return true;
}

void TemperatureSensor::functionSlotEnded(bool level) {
    switch (function_) {
    case Function::Command:
    case Function::WriteScratchpad:
        if (const std::optional<quint8> byte = bytes_.take(level)) {
            if (function_ == Function::Command)
                functionCommand(*byte);
            else
                writtenByte(*byte);
        }
        return;
    case Function::SendScratchpad:
        bytes_.slotRead();
        return;
    case Function::Answer:
    case Function::Ignore:
        return;
    }
}

void TemperatureSensor::functionCommand(quint8 command) {
    // Conversions and EEPROM work finish at once, so the read slots that poll them read 1.
    answerLevel_ = true;
    switch (command) {
    case kConvertT:
        if (parasite_)
            awaitingPower_ = PoweredWork::Convert;
        else
            convert();
        function_ = Function::Answer;
        return;
    case kReadScratchpad: {
        Scratchpad sending = scratchpad();
        if (!damagedReads_ || *damagedReads_ > 0) {
            sending[8] ^= kCheckByteDamage;
            if (damagedReads_)
                --*damagedReads_;
        }
        bytes_.send(sending);
        function_ = Function::SendScratchpad;
        return;
    }
    case kWriteScratchpad:
        bytesWritten_ = 0;
        function_ = Function::WriteScratchpad;
        return;
    case kCopyScratchpad:
        if (parasite_)
            awaitingPower_ = PoweredWork::Copy;
        else
            copyScratchpad();
        function_ = Function::Answer;
        return;
    case kRecallEeprom:
        recallEeprom();
        function_ = Function::Answer;
        return;
    case kReadPowerSupply:
        answerLevel_ = !parasite_;
        function_ = Function::Answer;
        return;
    default:
        function_ = Function::Ignore;
        return;
    }
}

void TemperatureSensor::writtenByte(quint8 byte) {
    switch (bytesWritten_++) {
    case 0:
        pad_[kAlarmHigh] = byte;
        return;
    case 1:
        pad_[kAlarmLow] = byte;
        return;
    case 2:
        // The DS18S20 takes TH and TL only.
        if (family() != kFamilyDS18S20 && !ignoresResolution_)
            pad_[kConfig] = static_cast<quint8>((byte & kResolutionBits) | kConfigFixedOnes);
        return;
    default:
        return;
    }
}

} // namespace quentaris::sim
