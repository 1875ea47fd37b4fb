#pragma once

#include <QtGlobal>

namespace quentaris {

class CommandLink;
class MessageSink;

// Tells whether port, bus interface, bus line and slaves are ready: 1 when they are, else 0
// after telling the user which link of the chain failed.
quint8 BUS_CHECK(CommandLink& link, MessageSink& messages);

} // namespace quentaris
