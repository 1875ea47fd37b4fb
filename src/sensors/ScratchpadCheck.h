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

// The temperature of a scratchpad read of a sensor, where its outcome has one: checked or the
// power-on value. Nullopt for a read that failed, or gave a temperature no sensor measures.
std::optional<double> readingCelsius(const QString& romId, const QString& scratchpad);

// The temperature text of a scratchpad read: TEMPERATURE_TEXT where readingCelsius has a value,
// "?" for any other read of a sensor, "?????" for a slave that is no temperature sensor.
QString readingTemperatureText(const QString& romId, const QString& scratchpad);

} // namespace quentaris
