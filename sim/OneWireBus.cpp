#include "sim/OneWireBus.h"

#include <algorithm>

namespace quentaris::sim {

TemperatureSensor& OneWireBus::addSensor(const RomCode& rom, double celsius) {
    auto sensor = std::make_unique<TemperatureSensor>(rom, celsius);
    TemperatureSensor& added = *sensor;
    slaves_.push_back(std::move(sensor));
    return added;
}

Ds2408& OneWireBus::addDs2408(const RomCode& rom) {
    auto ds2408 = std::make_unique<Ds2408>(rom);
    Ds2408& added = *ds2408;
    slaves_.push_back(std::move(ds2408));
    return added;
}

Ds2413& OneWireBus::addDs2413(const RomCode& rom) {
    auto ds2413 = std::make_unique<Ds2413>(rom);
    Ds2413& added = *ds2413;
    slaves_.push_back(std::move(ds2413));
    return added;
}

Ds2423& OneWireBus::addDs2423(const RomCode& rom) {
    auto ds2423 = std::make_unique<Ds2423>(rom);
    Ds2423& added = *ds2423;
    slaves_.push_back(std::move(ds2423));
    return added;
}

Ds2438& OneWireBus::addDs2438(const RomCode& rom, double celsius) {
    auto ds2438 = std::make_unique<Ds2438>(rom, celsius);
    Ds2438& added = *ds2438;
    slaves_.push_back(std::move(ds2438));
    return added;
}

Ds28ea00& OneWireBus::addDs28ea00(const RomCode& rom, double celsius) {
    auto ds28ea00 = std::make_unique<Ds28ea00>(rom, celsius);
    Ds28ea00& added = *ds28ea00;
    slaves_.push_back(std::move(ds28ea00));
    wireChain();
    return added;
}

void OneWireBus::wireChain() {
    const Ds28ea00* upstream = nullptr;
    for (const auto& slave : slaves_) {
        if (auto* device = dynamic_cast<Ds28ea00*>(slave.get())) {
            device->setUpstream(upstream);
            upstream = device;
        }
    }
}

Slave& OneWireBus::addRomOnly(const RomCode& rom) {
    slaves_.push_back(std::make_unique<Slave>(rom));
    return *slaves_.back();
}

bool OneWireBus::remove(const RomCode& rom) {
    const bool removed =
        std::erase_if(slaves_, [&](const auto& slave) { return slave->rom() == rom; }) > 0;
    // A device taken out of the chain leaves its neighbours wired to each other.
    wireChain();
    return removed;
}

Slave* OneWireBus::find(const RomCode& rom) {
    for (const auto& slave : slaves_) {
        if (slave->rom() == rom)
            return slave.get();
    }
    return nullptr;
}

TemperatureSensor* OneWireBus::sensor(const RomCode& rom) {
    return dynamic_cast<TemperatureSensor*>(find(rom));
}

bool OneWireBus::reset() {
    ++resets_;
    for (const auto& [reset, rom] : leaving_) {
        if (reset == resets_)
            remove(rom);
    }
    for (const auto& slave : slaves_)
        slave->reset();
    return !slaves_.empty();
}

bool OneWireBus::slot(bool masterLevel) {
    ++slots_;
    bool level = masterLevel;
    for (const auto& slave : slaves_)
        level = level && slave->drive();
    for (const auto& slave : slaves_)
        slave->slotEnded(level);
    return level;
}

void OneWireBus::strongPullUp() {
    for (const auto& slave : slaves_)
        slave->strongPullUp();
}

} // namespace quentaris::sim
