#include "sensors/TemperatureText.h"

#include "hex/HexText.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"
#include "sensors/SensorSettings.h"

#include <QLocale>
#include <cstdlib>
#include <optional>

namespace quentaris {

namespace {

const QString kNoReading = QStringLiteral("?");
const QString kNoSensor = QStringLiteral("?????");

// A temperature in degrees as an exact fraction, so that rounding ties are decided exactly.
struct Degrees {
    qint64 numerator;
    qint64 denominator; // > 0
};

// The temperature register (byte 1 high, byte 0 low) as the signed number the sensor means.
std::optional<qint16> temperatureRegister(const QString& scratchpad) {
    const std::optional<double> value = HEX4_TO_NUMBER(scratchpad.mid(14, 4));
    if (!value)
        return std::nullopt;
    return static_cast<qint16>(static_cast<quint16>(*value));
}

// Below 12 bits the datasheets leave the lowest register bits undefined (bits 2..0 at 9 bits, 1..0
// at 10, 0 at 11), and a sensor need not zero them: the configuration byte of the same scratchpad
// says how many count.
std::optional<Degrees> sixteenthsReading(const QString& scratchpad) {
    const std::optional<qint16> value = temperatureRegister(scratchpad);
    const std::optional<quint8> config = scratchpadByte(scratchpad, 4);
    if (!value || !config)
        return std::nullopt;
    const int undefinedBits = kHighestResolution - resolutionOfConfig(*config);
    return Degrees{*value & ~((1 << undefinedBits) - 1), 16};
}

// TEMP_READ - 0.25 + (COUNT_PER_C - COUNT_REMAIN) / COUNT_PER_C, where TEMP_READ is the register
// without its half-degree bit.
std::optional<Degrees> halfDegreeReading(const QString& scratchpad) {
    const std::optional<qint16> value = temperatureRegister(scratchpad);
    const std::optional<quint8> countRemain = scratchpadByte(scratchpad, 6);
    const std::optional<quint8> countPerDegree = scratchpadByte(scratchpad, 7);
    if (!value || !countRemain || !countPerDegree)
        return std::nullopt;
    // Without counts per degree, or with more remaining than there are, the counts mean nothing.
    if (*countPerDegree == 0 || *countRemain > *countPerDegree)
        return std::nullopt;
    const qint64 wholeDegrees = (*value & ~1) / 2;
    const qint64 perDegree = *countPerDegree;
    return Degrees{4 * perDegree * wholeDegrees - perDegree + 4 * (perDegree - *countRemain),
                   4 * perDegree};
}

// "#.00": hundredths rounded with ties away from zero, no digit before the separator when the
// whole part is 0, no grouping. A value that rounds to zero shows no minus sign.
QString twoDecimals(const Degrees& degrees) {
    const qint64 magnitude = std::llabs(degrees.numerator);
    const qint64 hundredths =
        (2 * 100 * magnitude + degrees.denominator) / (2 * degrees.denominator);
    QString text;
    if (degrees.numerator < 0 && hundredths != 0)
        text += QLatin1Char('-');
    if (hundredths >= 100)
        text += QString::number(hundredths / 100);
    text += QLocale().decimalPoint();
    text += QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
    return text;
}

// The reading of a sensor's scratchpad text; nullopt when nothing was read or the registers
// mean nothing.
std::optional<Degrees> sensorReading(RegisterUnit unit, const QString& scratchpad) {
    if (scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad)
        return std::nullopt;
    return unit == RegisterUnit::HalfDegree ? halfDegreeReading(scratchpad)
                                            : sixteenthsReading(scratchpad);
}

} // namespace

QString TEMPERATURE_TEXT(const QString& romId, const QString& scratchpad) {
    // Nothing read is "?" whatever the slave; only a read of another family is "?????".
    if (scratchpad == kUnreadScratchpad || scratchpad == kUndrivenScratchpad)
        return kNoReading;
    const std::optional<RegisterUnit> unit = sensorRegisterUnit(romId);
    if (!unit)
        return kNoSensor;
    const std::optional<Degrees> degrees = sensorReading(*unit, scratchpad);
    if (!degrees)
        return kNoReading;
    return twoDecimals(*degrees) + QStringLiteral(" °C");
}

std::optional<double> temperatureCelsius(const QString& romId, const QString& scratchpad) {
    const std::optional<RegisterUnit> unit = sensorRegisterUnit(romId);
    if (!unit)
        return std::nullopt;
    const std::optional<Degrees> degrees = sensorReading(*unit, scratchpad);
    if (!degrees)
        return std::nullopt;
    return static_cast<double>(degrees->numerator) / static_cast<double>(degrees->denominator);
}

} // namespace quentaris
