#pragma once

#include "history/Reading.h"
#include "switches/SwitchOutputs.h"

#include <QList>
#include <QStringList>

namespace quentaris {

// The quantities of a switch's outputs as its readings name them (owserver's names), by channel:
// "PIO.A" and "PIO.B" of a DS2413, "PIO.0" to "PIO.7" of a DS2408; none for another family.
QStringList switchOutputQuantities(const QString& romId);

// The outputs of the switch with this ROM id as a reading's values: each output ("PIO.*", 1 while
// its transistor conducts), then each pin ("sensed.*", 1 while it is high), in channel order.
QList<ReadingValue> switchValues(const QString& romId, const OutputStates& outputs);

} // namespace quentaris
