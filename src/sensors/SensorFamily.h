#pragma once

#include <QString>
#include <optional>

namespace quentaris {

// How a temperature sensor's register counts: the DS18S20 (family 10) in half degrees with a
// count-remain refinement, the DS1822, DS18B20 and DS28EA00 (families 22, 28 and 42) in
// sixteenths.
enum class RegisterUnit { HalfDegree, Sixteenth };

// The widest range these families measure, the DS18S20's, DS1822's and DS18B20's by their
// datasheets: -55 to +125 degC. Alarm limits are taken within it for every family.
inline constexpr int kLowestMeasurable = -55;
inline constexpr int kHighestMeasurable = 125;

// The temperatures, in degC, a sensor family measures by its datasheet, both ends included.
struct MeasuringRange {
    int lowest = kLowestMeasurable;
    int highest = kHighestMeasurable;

    bool contains(double celsius) const { return celsius >= lowest && celsius <= highest; }
};

// The register unit of the slave named by a ROM id text, from its family piece compared exactly;
// nullopt for a slave that is no temperature sensor.
std::optional<RegisterUnit> sensorRegisterUnit(const QString& romId);

// What the sensor named by a ROM id text measures; nullopt for a slave that is no temperature
// sensor.
std::optional<MeasuringRange> sensorMeasuringRange(const QString& romId);

} // namespace quentaris
