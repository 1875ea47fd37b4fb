#pragma once

#include <QString>
#include <optional>

namespace quentaris {

// The temperature of a sensor's scratchpad text as shown to the user: "#.00" in the default
// locale's decimal separator followed by " °C" ("25.06 °C", "-.50 °C"). "?" when no valid
// reading is in the text, "?????" when the ROM id text names no temperature sensor.
QString TEMPERATURE_TEXT(const QString& romId, const QString& scratchpad);

// The same reading in degrees Celsius as a number, exact to the register's resolution; nullopt
// where TEMPERATURE_TEXT shows "?" or "?????". The check byte is not looked at.
std::optional<double> temperatureCelsius(const QString& romId, const QString& scratchpad);

} // namespace quentaris
