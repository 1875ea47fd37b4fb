#pragma once

#include "link/ByteRun.h"
#include "link/InterfaceKind.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quentaris {

class CommandLink;
class MessageSink;
class SerialPort;

// Which link of the chain from port to slaves the bus check found failing.
enum class BusCheckResult {
    Ready,
    PortNotOpen,
    InterfaceSilent, // also an interface that answers the echo wrongly
    Shorted,
    NoPresence,
    Ending, // the program is ending; nothing was told
};

// Tells whether port, bus interface, bus line and slaves are ready, after telling the user which
// link of the chain failed. A step that gets no answer at all tells of the interface (or the
// port), whichever step it is: silence is no short and no presence pulse.
BusCheckResult checkBus(CommandLink& link, MessageSink& messages);
// checkBus as the windows ask it: 1 when ready, else 0.
quint8 BUS_CHECK(CommandLink& link, MessageSink& messages);

// "COM PORT kann nicht geöffnet werden", then on the next lines why, as far as the port can tell.
QString portOpenFailedMessage(const SerialPort& port);

// Whether a bus interface answers the echo on the link's port, one transaction, nothing told.
bool interfaceAnswers(CommandLink& link);
// Which kind of interface answers on the link's open port: the link's own kind is asked first,
// then the other, each costing the time-out when silent. The link keeps the kind found, or its
// own when none answers.
std::optional<InterfaceKind> findInterface(CommandLink& link);

// One transaction of an operation whose bus check passed: the answer, or nullopt after telling
// the user in the bus check's words that the interface no longer answers (or that the port
// would not open), or that a byte written did not go out as written. Nothing is told while the
// program ends.
std::optional<quint8> sendOrTell(CommandLink& link, MessageSink& messages, quint8 command,
                                 quint8 parameter);
// The same for a run of byte writes and reads: their answers in order, or nullopt after telling.
std::optional<QByteArray> exchangeBytesOrTell(CommandLink& link, MessageSink& messages,
                                              const ByteRun& run);
// Tells the user, in the words of sendOrTell, why a transaction failed; nothing while the
// program ends.
void tellLinkFailure(CommandLink& link, MessageSink& messages, LinkError error);

} // namespace quentaris
