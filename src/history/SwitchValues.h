#pragma once

#include "history/Reading.h"
#include "switches/Ds2408Switch.h"
#include "switches/Ds2413Switch.h"

#include <QList>
#include <QStringList>

namespace quentaris {

// The quantities of a switch's outputs as its readings name them (owserver's names), by channel:
// "PIO.A" and "PIO.B" of a DS2413, "PIO.0" to "PIO.7" of a DS2408; none for another family.
QStringList switchOutputQuantities(const QString& romId);

// A switch's state as a reading's values: each output ("PIO.*", 1 while its transistor conducts),
// then each pin ("sensed.*", 1 while it is high), in channel order.
QList<ReadingValue> switchValues(const Ds2413State& state);
QList<ReadingValue> switchValues(const Ds2408State& state);

} // namespace quentaris
