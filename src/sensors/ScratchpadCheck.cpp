#include "sensors/ScratchpadCheck.h"

#include "rom/Crc8.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"
#include "sensors/TemperatureText.h"

#include <array>

namespace quentaris {

namespace {

constexpr int kScratchpadBytes = 9;
using ScratchpadBytes = std::array<quint8, kScratchpadBytes>;

// The nine bytes in reading order, when the text holds exactly nine.
std::optional<ScratchpadBytes> scratchpadBytes(const QString& scratchpad) {
    if (scratchpad.size() != 2 * kScratchpadBytes)
        return std::nullopt;
    ScratchpadBytes bytes{};
    for (int index = 0; index < kScratchpadBytes; ++index) {
        const std::optional<quint8> byte = scratchpadByte(scratchpad, index);
        if (!byte)
            return std::nullopt;
        bytes[index] = *byte;
    }
    return bytes;
}

// The bytes of a scratchpad that passes its check; nullopt for one that does not.
std::optional<ScratchpadBytes> checkedBytes(const QString& scratchpad) {
    if (scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad)
        return std::nullopt;
    const std::optional<ScratchpadBytes> bytes = scratchpadBytes(scratchpad);
    if (!bytes || crc8(*bytes) != 0)
        return std::nullopt;
    return bytes;
}

// The datasheets' power-on scratchpad: +85 degrees in sixteenths (0550h) or half degrees (00AAh),
// with byte 6 at its reset value 0Ch (COUNT_REMAIN on the DS18S20). A measured 85 degrees has the
// same register on a DS18S20 and tells itself by its COUNT_REMAIN.
bool isPowerOnValue(RegisterUnit unit, const ScratchpadBytes& bytes) {
    const int temperatureRegister = bytes[1] << 8 | bytes[0];
    const int powerOnRegister = unit == RegisterUnit::Sixteenth ? 0x0550 : 0x00AA;
    return temperatureRegister == powerOnRegister && bytes[6] == 0x0C;
}

} // namespace

bool scratchpadPassesCheck(const QString& scratchpad) {
    return checkedBytes(scratchpad).has_value();
}

std::optional<ReadingOutcome> readingOutcome(const QString& romId, const QString& scratchpad) {
    if (scratchpad.isEmpty())
        return std::nullopt;
    if (scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad)
        return ReadingOutcome::NoAnswer;
    const std::optional<ScratchpadBytes> bytes = checkedBytes(scratchpad);
    if (!bytes)
        return ReadingOutcome::Damaged;
    const std::optional<RegisterUnit> unit = sensorRegisterUnit(romId);
    if (!unit)
        return ReadingOutcome::Checked;
    if (isPowerOnValue(*unit, *bytes))
        return ReadingOutcome::PowerOn;
    const std::optional<double> celsius = temperatureCelsius(romId, scratchpad);
    if (!celsius || !sensorMeasuringRange(romId)->contains(*celsius))
        return ReadingOutcome::Implausible;
    return ReadingOutcome::Checked;
}

std::optional<double> readingCelsius(const QString& romId, const QString& scratchpad) {
    const std::optional<ReadingOutcome> outcome = readingOutcome(romId, scratchpad);
    if (outcome != ReadingOutcome::Checked && outcome != ReadingOutcome::PowerOn)
        return std::nullopt;
    return temperatureCelsius(romId, scratchpad);
}

QString readingTemperatureText(const QString& romId, const QString& scratchpad) {
    if (sensorRegisterUnit(romId) && !readingCelsius(romId, scratchpad))
        return QStringLiteral("?");
    return TEMPERATURE_TEXT(romId, scratchpad);
}

} // namespace quentaris
