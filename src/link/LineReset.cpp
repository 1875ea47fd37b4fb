#include "link/LineReset.h"

#include "link/BusCommands.h"
#include "link/CommandLink.h"

namespace quentaris {

void resetBusLine(CommandLink& link) {
    link.SEND_COMMAND(bus::kPullLow, 0);
    link.WAIT_ONE_SECOND();
    link.SEND_COMMAND(bus::kStrongPower, 0);
}

} // namespace quentaris
