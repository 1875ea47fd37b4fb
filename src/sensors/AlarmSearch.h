#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quentaris {

struct Station;

// A sensor that answered ALARM SEARCH, with its scratchpad and that scratchpad's temperature
// text.
struct SensorInAlarm {
    QString romId;
    QString temperature;
    QString scratchpad;
    friend bool operator==(const SensorInAlarm&, const SensorInAlarm&) = default;
};

// CONVERT T for every sensor (the alarm flags follow each conversion), then ALARM SEARCH by the
// ROM search's walk, then READ SCRATCHPAD of each sensor found; a found sensor that has a row
// gets the read stored there as a reading. The sensors in alarm, lowest code first (empty when
// none is); nullopt when the bus was not ready or the search was cut off (the user has been
// told, unless the program is ending).
std::optional<QList<SensorInAlarm>> findSensorsInAlarm(Station& station);

} // namespace quentaris
