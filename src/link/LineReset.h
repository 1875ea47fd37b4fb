#pragma once

namespace quentaris {

class CommandLink;
class MessageSink;

// "RESET": pulls the bus line low, holds it for one second, then powers it fully again. No bus
// check; the answers are not looked at. When the interface in use cannot hold the line low (a
// DS2480B) nothing is done and the user is told so.
void resetBusLine(CommandLink& link, MessageSink& messages);

} // namespace quentaris
