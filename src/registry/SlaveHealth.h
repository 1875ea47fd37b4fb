#pragma once

#include <QString>
#include <optional>

namespace quentaris {

// What the last scratchpad read of a slave showed.
enum class ReadingOutcome {
    Checked,  // the check byte matched
    Damaged,  // the check byte did not match, also when read once more
    PowerOn,  // checked, but the sensor has not converted since power-on (85 degrees)
    NoAnswer, // nothing came, or nobody drove the line (all 00 or all FF)
    // Checked, but no value the device can measure (outside its family's range, or counts that
    // mean nothing): bytes that passed their check by chance, or a failed humidity sensor.
    Implausible,
};

// What is known of one slave since start-up, kept by its ROM id text so that it outlives a new
// search or a reloaded list.
struct SlaveHealth {
    std::optional<ReadingOutcome> lastReading;
    int failedReadings = 0;
    // The last settings written read back otherwise: a clone, or a sensor that is failing.
    bool settingNotTaken = false;
    // From READ POWER SUPPLY; nullopt until asked.
    std::optional<bool> parasitePower;

    void record(ReadingOutcome outcome);
};

// The mark a list line of a slave carries: its ROM id's check first, then its last reading.
enum class SlaveMark {
    Checked,
    IdDamaged,
    ScratchpadDamaged,
    PowerOnValue,
    NoAnswer,
    SettingNotTaken,
    ImplausibleValue,
};

SlaveMark slaveMark(const QString& romId, const SlaveHealth& health);

// The words of a mark, and the description a line shows as its tooltip and to assistive tools:
// the words of its mark, the slave's failed readings since start-up and, for a sensor known to
// run on parasite power, that it does.
QString slaveMarkText(SlaveMark mark);
QString slaveHealthDescription(SlaveMark mark, const SlaveHealth& health);

} // namespace quentaris
