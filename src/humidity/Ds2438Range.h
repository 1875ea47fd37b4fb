#pragma once

#include "humidity/Ds2438Monitor.h"

#include <optional>

namespace quentaris {

// Whether a DS2438's values lie where it measures, by its datasheet: the temperature register's
// -55 to +125 degC (its operating range is -40 to +85 degC), VDD and VAD 0 to 10 V. Outside,
// the page passed its check by chance.
bool ds2438ReadingPlausible(const Ds2438Reading& reading);

// The HIH-4000's accuracy, in %RH: a humidity this far beyond 0..100 still comes from a working
// sensor.
inline constexpr double kHih4000Tolerance = 3.5;

// A humidity as a reading takes it: within 0..100 %RH as it came, beyond by no more than the
// sensor's tolerance the nearer end, further beyond nullopt: the sensor or its supply failed.
std::optional<double> plausibleHumidity(double humidity);

} // namespace quentaris
