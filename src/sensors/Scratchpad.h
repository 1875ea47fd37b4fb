#pragma once

#include <QString>

namespace quentaris {

struct Station;

// READ SCRATCHPAD from the sensor of a ROM id text (MATCH ROM). The scratchpad text, the
// unread text when the bus was not ready or the link failed, or the empty text (nothing sent)
// for a slave that is no temperature sensor.
QString READ_SCRATCHPAD(Station& station, const QString& romId);

// READ SCRATCHPAD from whichever single slave answers (SKIP ROM). Empties SLAVE_SCRATCHPAD first;
// a scratchpad text read is stored in row 0 and returned, otherwise the unread text.
QString READ_SCRATCHPAD_ANY(Station& station);

} // namespace quentaris
