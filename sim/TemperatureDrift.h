#pragma once

#include <chrono>
#include <vector>

namespace quentaris::sim {

class OneWireBus;
class TemperatureSensor;

// Lets the sensors' temperatures wander slowly around the values they started with, so that a
// demo shows new readings at each measurement: each sensor follows its own slow sine wave.
class TemperatureDrift {
public:
    static constexpr double kAmplitudeCelsius = 0.75;
    static constexpr std::chrono::seconds kPeriod{90};

    // Takes the sensors on the bus now and their temperatures as the middle of their waves.
    explicit TemperatureDrift(OneWireBus& bus);

    // Sets every sensor to its temperature `elapsed` after the start.
    void apply(std::chrono::milliseconds elapsed);

private:
    struct Wandering {
        TemperatureSensor* sensor;
        double middle;
        double phase;
    };
    std::vector<Wandering> sensors_;
};

} // namespace quentaris::sim
