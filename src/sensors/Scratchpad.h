#pragma once

#include <QString>
#include <functional>

namespace quentaris {

class CommandLink;
class MessageSink;
struct Station;

// READ SCRATCHPAD from the slave that `address` has selected (reset and ROM command on the bus;
// false when they did not go out) and its nine bytes; nine bytes that fail their check are read
// once more, addressed the same way, and the second text is given, whatever its check says.
// The unread text when the addressing or a byte failed; link failures are told to `messages`.
QString readAddressedScratchpad(CommandLink& link, MessageSink& messages,
                                const std::function<bool()>& address);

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
