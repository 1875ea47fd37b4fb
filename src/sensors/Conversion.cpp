#include "sensors/Conversion.h"

#include "link/BusCommands.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"

namespace quentaris {

quint8 CONVERT_ALL(Station& station) {
    if (SKIP_ROM(station) != 1)
        return 0;
    // Without the command on the bus no conversion runs; waiting for it would report success.
    if (!station.link.SEND_COMMAND(bus::kWriteByte, onewire::kConvertT).ok())
        return 0;
    station.link.WAIT_ONE_SECOND();
    return 1;
}

quint8 CONVERT_ONE(Station& station, const QString& romId) {
    MATCH_ROM(station, romId);
    station.link.SEND_COMMAND(bus::kWriteByte, onewire::kConvertT);
    station.link.WAIT_ONE_SECOND();
    return 1;
}

} // namespace quentaris
