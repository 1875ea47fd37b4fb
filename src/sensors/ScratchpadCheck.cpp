#include "sensors/ScratchpadCheck.h"

#include "hex/HexText.h"
#include "rom/Crc8.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"
#include "sensors/TemperatureText.h"

#include <array>

namespace quentaris {

namespace {

constexpr int kScratchpadBytes = 9;
using ScratchpadBytes = std::array<quint8, kScratchpadBytes>;

// The bytes in reading order: byte 0 stands last in the text, byte 8 (the check byte) first.
std::optional<ScratchpadBytes> scratchpadBytes(const QString& scratchpad) {
    if (scratchpad.size() != 2 * kScratchpadBytes)
        return std::nullopt;
    ScratchpadBytes bytes{};
    for (int index = 0; index < kScratchpadBytes; ++index) {
        const std::optional<quint8> byte = HEX_TO_BYTE(scratchpad.mid(16 - 2 * index, 2));
        if (!byte)
            return std::nullopt;
        bytes[index] = *byte;
    }
    return bytes;
}

// The datasheets' power-on register: +85 degrees, in sixteenths (with byte 6 = 0Ch, which a
// DS18B20 and DS1822 reset to) or in half degrees.
bool isPowerOnValue(RegisterUnit unit, const ScratchpadBytes& bytes) {
    const int temperatureRegister = bytes[1] << 8 | bytes[0];
    if (unit == RegisterUnit::Sixteenth)
        return temperatureRegister == 0x0550 && bytes[6] == 0x0C;
    return temperatureRegister == 0x00AA;
}

} // namespace

bool scratchpadPassesCheck(const QString& scratchpad) {
    if (scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad)
        return false;
    const std::optional<ScratchpadBytes> bytes = scratchpadBytes(scratchpad);
    return bytes && crc8(*bytes) == 0;
}

std::optional<ReadingOutcome> readingOutcome(const QString& romId, const QString& scratchpad) {
    if (scratchpad.isEmpty())
        return std::nullopt;
    if (scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad)
        return ReadingOutcome::NoAnswer;
    if (!scratchpadPassesCheck(scratchpad))
        return ReadingOutcome::Damaged;
    const std::optional<RegisterUnit> unit = sensorRegisterUnit(romId);
    if (unit && isPowerOnValue(*unit, *scratchpadBytes(scratchpad)))
        return ReadingOutcome::PowerOn;
    return ReadingOutcome::Checked;
}

QString readingTemperatureText(const QString& romId, const QString& scratchpad) {
    if (sensorRegisterUnit(romId) && !scratchpadPassesCheck(scratchpad))
        return QStringLiteral("?");
    return TEMPERATURE_TEXT(romId, scratchpad);
}

} // namespace quentaris
