#include "sensors/Conversion.h"

#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"

namespace quentaris {

quint8 CONVERT_ALL(Station& station) {
    if (SKIP_ROM(station) != 1)
        return 0;
    // Without the command on the bus no conversion runs; waiting for it would report success.
    if (!sendOrTell(station.link, station.messages, bus::kWriteByte, onewire::kConvertT))
        return 0;
    station.link.WAIT_ONE_SECOND();
    return 1;
}

quint8 CONVERT_ONE(Station& station, const QString& romId) {
    // Unaddressed, a 44h would start whichever slaves listen, and the wait would be for nothing.
    if (MATCH_ROM(station, romId) != 1)
        return 0;
    if (!sendOrTell(station.link, station.messages, bus::kWriteByte, onewire::kConvertT))
        return 0;
    station.link.WAIT_ONE_SECOND();
    return 1;
}

bool startEveryConversion(CommandLink& link, MessageSink& messages) {
    return sendOrTell(link, messages, bus::kWriteByte, onewire::kSkipRom) &&
           sendOrTell(link, messages, bus::kWriteByte, onewire::kConvertT);
}

} // namespace quentaris
