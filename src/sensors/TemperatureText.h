#pragma once

#include <QString>

namespace quentaris {

// The temperature of a sensor's scratchpad text as shown to the user: "#.00" in the default
// locale's decimal separator followed by " °C" ("25.06 °C", "-.50 °C"). "?" when no valid
// reading is in the text, "?????" when the ROM id text names no temperature sensor.
QString TEMPERATURE_TEXT(const QString& romId, const QString& scratchpad);

} // namespace quentaris
