#pragma once

namespace quentaris {

class CommandLink;

// "RESET": pulls the bus line low, holds it for one second, then powers it fully again. No bus
// check; the answers are not looked at.
void resetBusLine(CommandLink& link);

} // namespace quentaris
