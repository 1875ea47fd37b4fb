#pragma once

#include <QtGlobal>

namespace quentaris::sim {

// Temperature register of the DS1822 and DS18B20: 1/16 degC in two's complement, with the bits
// below the resolution (9 to 12 bits) zeroed.
quint16 sixteenthsRegister(double celsius, int resolutionBits);
// The register bits the datasheets leave undefined at a resolution: bits 2..0 at 9 bits, 1..0 at
// 10, 0 at 11, none at 12.
quint16 undefinedBits(int resolutionBits);

// DS18S20: the register counts half degrees; COUNT_REMAIN refines it so that
// TEMP_READ - 0.25 + (COUNT_PER_C - COUNT_REMAIN) / COUNT_PER_C gives the temperature back to
// 1/16 degC, TEMP_READ being the register without its half-degree bit.
struct HalfDegreeReading {
    quint16 temperatureRegister;
    quint8 countRemain;
};
inline constexpr quint8 kCountPerDegree = 16;
HalfDegreeReading halfDegreeReading(double celsius);

} // namespace quentaris::sim
