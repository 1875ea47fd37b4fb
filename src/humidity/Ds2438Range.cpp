#include "humidity/Ds2438Range.h"

#include <algorithm>

namespace quentaris {

namespace {

constexpr double kLowestCelsius = -55;
constexpr double kHighestCelsius = 125;
constexpr double kHighestVolts = 10;
constexpr double kDriest = 0;
constexpr double kWettest = 100;

bool isVoltage(double volts) {
    return volts >= 0 && volts <= kHighestVolts;
}

} // namespace

bool ds2438ReadingPlausible(const Ds2438Reading& reading) {
    return reading.celsius >= kLowestCelsius && reading.celsius <= kHighestCelsius &&
           isVoltage(reading.vdd) && isVoltage(reading.vad);
}

std::optional<double> plausibleHumidity(double humidity) {
    if (humidity < kDriest - kHih4000Tolerance || humidity > kWettest + kHih4000Tolerance)
        return std::nullopt;
    return std::clamp(humidity, kDriest, kWettest);
}

} // namespace quentaris
