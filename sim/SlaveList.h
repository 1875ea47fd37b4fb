#pragma once

#include <QString>

namespace quentaris::sim {

class OneWireBus;

// Slaves described as text, for the command line of quentaris-sim: items separated by commas,
//   FAMILY[:SERIAL][@CELSIUS]   family in two hex digits, serial number in up to 12 hex digits
//                               (default: the item's position, 1 for the first), temperature
//   ROMID[@CELSIUS]             a code as 16 hex digits in the system's form (CRC first, family
//                               last), taken as it is, wrong CRC included
// Families 10, 22 and 28 become temperature sensors (20 degC unless given), 42 DS28EA00
// thermometers chained along the cable in the list's order (the first one's EN on ground), 3A a
// DS2413 switch and 29 a DS2408 switch (outputs off, inputs high; a temperature is ignored), 1D a
// DS2423 counter (the value after @ is counter A, a whole number; 0 unless given), 26 a DS2438
// battery monitor with a humidity sensor (the value is its temperature, 20 degC unless given; VDD
// 5.00 V, VAD 2.37 V), others ROM-only.
// Example: "28@21.5,28:00000000A1C2@-10.125,10@25,1D:5@1200,26:7@21.5,01".
// Adds the slaves to `bus`; on a mistake adds nothing and returns the reason.
QString addSlaves(OneWireBus& bus, const QString& list);

// Faults of single slaves for the command line of quentaris-sim. Each takes a slave of `bus`
// by its ROM id text (16 hex digits, any case, as in the list above, CRC first, family last);
// on a mistake it changes nothing and returns the reason.
// The slave presents its code with a wrong check byte (Slave::setRomCrcDamaged).
QString damageRomCrc(OneWireBus& bus, const QString& id);
// `item` is ID[:N]: the next N scratchpad reads of that sensor, or every one without :N, come
// with a wrong check byte (TemperatureSensor::damageScratchpadCrc); so do a DS2438's page reads,
// a DS2423's pages, a DS2413's status bytes and a DS2408's register reads.
QString damageScratchpadCrc(OneWireBus& bus, const QString& item);
// The sensor stays at its power-on scratchpad (TemperatureSensor::setStuckAtPowerOn).
QString stickAtPowerOn(OneWireBus& bus, const QString& id);
// The sensor runs on parasite power: it answers 0 to READ POWER SUPPLY.
QString makeParasitePowered(OneWireBus& bus, const QString& id);
// A clone that ignores the resolution written (TemperatureSensor::setIgnoresResolution).
QString makeResolutionClone(OneWireBus& bus, const QString& id);
// `item` is ID:N: the slave leaves the bus as its Nth reset begins (OneWireBus::leaveAtReset).
QString leaveAtReset(OneWireBus& bus, const QString& item);
// The sensor leaves the bits below its resolution set
// (TemperatureSensor::setLeavesUndefinedBitsSet).
QString leaveUndefinedBitsSet(OneWireBus& bus, const QString& id);

// The bus the simulator serves when no slaves are given.
inline constexpr char kDemoSlaves[] = "28@21.5,28@-10.125,28@25.0625,10@25,22@0.5,01";
// One slave of each family beyond the thermometers of the demo's bus: a DS2413 switch, a DS2423
// counter, a DS2438 humidity monitor, a DS2408 switch and two DS28EA00 along the cable.
inline constexpr char kEveryOtherFamily[] = "3A:9,1D:A@1200,26:B@21.5,29:C,42:E@19.5,42:D@20";

inline constexpr double kDefaultCelsius = 20.0;

} // namespace quentaris::sim
