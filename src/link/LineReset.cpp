#include "link/LineReset.h"

#include "link/BusCommands.h"
#include "link/CommandLink.h"
#include "link/MessageSink.h"

namespace quentaris {

void resetBusLine(CommandLink& link, MessageSink& messages) {
    const LinkAnswer low = link.SEND_COMMAND(bus::kPullLow, 0);
    if (!low.ok() && low.error() == LinkError::Unsupported) {
        messages.showMessage(QStringLiteral("RESET ist mit einem DS2480B nicht möglich: er hält "
                                            "die Leitung nur für einen Reset-Puls low."));
        return;
    }
    link.WAIT_ONE_SECOND();
    link.SEND_COMMAND(bus::kStrongPower, 0);
}

} // namespace quentaris
