#pragma once

#include "registry/SlaveHealth.h"

#include <QString>
#include <optional>

namespace quentaris {

// Whether a scratchpad text holds a reading: nine bytes whose check byte matches, not all 00 and
// not all FFh (nothing came, or nobody drove the line; all 00 would pass the check).
bool scratchpadPassesCheck(const QString& scratchpad);

// What a scratchpad read of the slave of a ROM id text shows; nullopt for the empty text that a
// slave of another family gets, which nothing was read for.
std::optional<ReadingOutcome> readingOutcome(const QString& romId, const QString& scratchpad);

// The temperature text of a scratchpad read: TEMPERATURE_TEXT when the scratchpad passes its
// check, "?" when it does not, "?????" for a slave that is no temperature sensor.
QString readingTemperatureText(const QString& romId, const QString& scratchpad);

} // namespace quentaris
