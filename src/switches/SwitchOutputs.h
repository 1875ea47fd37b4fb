#pragma once

#include "switches/SwitchResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quentaris {

struct Station;
struct Ds2413State;
struct Ds2408State;

// An addressable switch, DS2413 or DS2408, as one model for a caller that switches outputs by
// their place whichever the family: the family's name, its outputs' names as the datasheet and
// owserver give them, and each output's state read through the family's own commands.
struct SwitchModel {
    QString deviceName;      // "DS2413", "DS2408"
    QStringList outputNames; // "A", "B"; "0" to "7"
};

// The model of the switch the ROM id names, or nullopt when it names no DS2413 or DS2408.
std::optional<SwitchModel> switchModelOf(const QString& romId);

// One output of a switch as read from the device.
struct OutputState {
    bool on = false;        // the transistor conducts and pulls the pin low
    bool sensedHigh = true; // the pin is high: nothing pulls it low

    bool operator==(const OutputState&) const = default;
};

// The switch's outputs in the order of its model's names.
using OutputStates = QList<OutputState>;

// A family's state as the outputs of its model.
OutputStates outputsOf(const Ds2413State& state);
OutputStates outputsOf(const Ds2408State& state);

// The outputs of the switch with this ROM id, read with its family's checks (see readDs2413 and
// readDs2408); nullopt when the id names no switch, no read passed or the bus failed (told).
std::optional<OutputStates> readOutputs(Station& station, const QString& romId);

// Switches output `channel` (its place among the model's names) of the switch with this ROM id,
// confirmed and read back as its family does (see switchDs2413 and switchDs2408); the state
// after it, or the one the device still holds. Unreadable for an id that names no switch or a
// channel it lacks, before anything goes on the bus.
SwitchOutcomeOf<OutputStates> switchOutput(Station& station, const QString& romId, int channel,
                                           bool on);

} // namespace quentaris
