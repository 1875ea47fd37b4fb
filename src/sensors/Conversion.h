#pragma once

#include <QString>
#include <QtGlobal>

namespace quentaris {

class CommandLink;
class MessageSink;
struct Station;

// CONVERT T for every sensor (SKIP ROM), then one second for the conversion. 1 when the
// conversion was started, 0 when the bus was not ready or the command did not go out.
quint8 CONVERT_ALL(Station& station);

// CONVERT T for the sensor of a ROM id text (MATCH ROM), then one second. 0, with no CONVERT T
// sent and no wait, when the slave could not be addressed (the bus check has told why) or the
// command did not go out.
quint8 CONVERT_ONE(Station& station, const QString& romId);

// SKIP ROM and CONVERT T without a bus check or a wait of their own: every sensor starts its
// conversion at once. False when a command did not go out (told to `messages`).
bool startEveryConversion(CommandLink& link, MessageSink& messages);

} // namespace quentaris
