#pragma once

#include "sim/Ds2408.h"
#include "sim/Ds2413.h"
#include "sim/Ds2423.h"
#include "sim/Ds2438.h"
#include "sim/Ds28ea00.h"
#include "sim/Slave.h"
#include "sim/TemperatureSensor.h"

#include <memory>
#include <vector>

namespace quentaris::sim {

// The slaves on one 1-Wire line. Reads are the wired-AND of everybody: a slave that does not
// drive leaves the pull-up's 1, any slave driving 0 makes the slot 0.
class OneWireBus {
public:
    // References stay valid until the slave is removed.
    TemperatureSensor& addSensor(const RomCode& rom, double celsius);
    Ds2408& addDs2408(const RomCode& rom);
    Ds2413& addDs2413(const RomCode& rom);
    Ds2423& addDs2423(const RomCode& rom);
    Ds2438& addDs2438(const RomCode& rom, double celsius);
    // The DS28EA00s lie along the cable in the order they were added: each one's EN hangs on the
    // PIOA of the one added before it, the first one's EN on ground.
    Ds28ea00& addDs28ea00(const RomCode& rom, double celsius);
    // A slave that answers ROM commands only (any family).
    Slave& addRomOnly(const RomCode& rom);

    // Removes every slave with this code; false when there was none.
    bool remove(const RomCode& rom);
    // The slaves with this code leave as the line's reset number `reset` (1 the first) begins,
    // as when pulled out between two passes of a search.
    void leaveAtReset(const RomCode& rom, qint64 reset) { leaving_.push_back({reset, rom}); }
    void clear() { slaves_.clear(); }

    int count() const { return static_cast<int>(slaves_.size()); }
    Slave& slave(int index) { return *slaves_.at(index); }
    // The first slave with this code, or null.
    Slave* find(const RomCode& rom);
    TemperatureSensor* sensor(const RomCode& rom);

    // Reset pulse; true when at least one slave answered with a presence pulse.
    bool reset();
    // One time slot in which the master leaves the line at `masterLevel` (1 for a read slot);
    // gives the level the slot ended with.
    bool slot(bool masterLevel);
    // The master's strong pull-up after a slot, powering parasite-powered slaves.
    void strongPullUp();

    // The resets and time slots the line has carried so far.
    qint64 resetCount() const { return resets_; }
    qint64 slotCount() const { return slots_; }

private:
    // Wires each DS28EA00's EN to the one before it, after the chain changed.
    void wireChain();

    std::vector<std::unique_ptr<Slave>> slaves_;
    std::vector<std::pair<qint64, RomCode>> leaving_;
    qint64 resets_ = 0;
    qint64 slots_ = 0;
};

} // namespace quentaris::sim
