#pragma once

#include <QtGlobal>
#include <optional>

namespace quentaris {

class CommandLink;
class MessageSink;

// Tells whether port, bus interface, bus line and slaves are ready: 1 when they are, else 0
// after telling the user which link of the chain failed. A step that gets no answer at all
// tells of the interface (or the port), whichever step it is: silence is no short and no
// presence pulse.
quint8 BUS_CHECK(CommandLink& link, MessageSink& messages);

// One transaction of an operation whose bus check passed: the answer, or nullopt after telling
// the user in the bus check's words that the interface no longer answers (or that the port
// would not open). Nothing is told while the program ends.
std::optional<quint8> sendOrTell(CommandLink& link, MessageSink& messages, quint8 command,
                                 quint8 parameter);

} // namespace quentaris
