#include "sim/TemperatureRegister.h"

#include <algorithm>
#include <cmath>

namespace quentaris::sim {

quint16 undefinedBits(int resolutionBits) {
    const int bits = std::clamp(resolutionBits, 9, 12);
    return static_cast<quint16>((1u << (12 - bits)) - 1);
}

quint16 sixteenthsRegister(double celsius, int resolutionBits) {
    const auto value = static_cast<qint16>(std::lround(celsius * 16));
    return static_cast<quint16>(value) & static_cast<quint16>(~undefinedBits(resolutionBits));
}

HalfDegreeReading halfDegreeReading(double celsius) {
    const auto value = static_cast<qint16>(std::lround(celsius * 2));
    const int temperatureRead = value >> 1;
    const long remain =
        kCountPerDegree - std::lround(kCountPerDegree * (celsius - temperatureRead + 0.25));
    return {static_cast<quint16>(value),
            static_cast<quint8>(std::clamp<long>(remain, 0, kCountPerDegree))};
}

} // namespace quentaris::sim
