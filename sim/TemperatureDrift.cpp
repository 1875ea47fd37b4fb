#include "sim/TemperatureDrift.h"

#include "sim/OneWireBus.h"

#include <cmath>
#include <numbers>

namespace quentaris::sim {

TemperatureDrift::TemperatureDrift(OneWireBus& bus) {
    for (int index = 0; index < bus.count(); ++index) {
        if (auto* sensor = dynamic_cast<TemperatureSensor*>(&bus.slave(index))) {
            // Spread the phases so that the sensors do not move in step.
            sensors_.push_back({sensor, sensor->temperature(), index * 1.7});
        }
    }
}

void TemperatureDrift::apply(std::chrono::milliseconds elapsed) {
    const double turns = std::chrono::duration<double>(elapsed) / kPeriod;
    for (const Wandering& wandering : sensors_) {
        const double angle = 2 * std::numbers::pi * turns + wandering.phase;
        wandering.sensor->setTemperature(wandering.middle + kAmplitudeCelsius * std::sin(angle));
    }
}

} // namespace quentaris::sim
