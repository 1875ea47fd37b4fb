#pragma once

#include <QString>

namespace quentaris {

struct Station;

// READ SCRATCHPAD from the sensor of a ROM id text (MATCH ROM). The scratchpad text, the
// unread text when the bus was not ready or the link failed, or the empty text (nothing sent)
// for a slave that is no temperature sensor. Nine bytes that fail their check are read once
// more, the same way, and the second text is given, whatever its check says.
QString READ_SCRATCHPAD(Station& station, const QString& romId);

// READ SCRATCHPAD from whichever single slave answers (SKIP ROM): the scratchpad text (read
// once more when it fails its check), or the unread text. The slave table is left alone: nobody
// knows which row's slave answered, and putting the bytes beside row 0's id (or wiping every row's)
// would mix or lose readings.
QString READ_SCRATCHPAD_ANY(Station& station);

} // namespace quentaris
