#include "sensors/Scratchpad.h"

#include "hex/HexText.h"
#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorFamily.h"

#include <optional>

namespace quentaris {

namespace {

constexpr int kScratchpadBytes = 9;

bool writeByte(Station& station, quint8 byte) {
    return station.link.SEND_COMMAND(bus::kWriteByte, byte).ok();
}

// The nine bytes after READ SCRATCHPAD, each in front of those before. A time-out reads as 00
// and the text goes on; a failed link gives nothing, since its bytes would be made up.
std::optional<QString> readScratchpadBytes(Station& station) {
    QString text;
    for (int byte = 0; byte < kScratchpadBytes; ++byte) {
        const LinkAnswer answer = station.link.SEND_COMMAND(bus::kReadByte, 0);
        if (!answer.ok())
            return std::nullopt;
        text.prepend(BYTE_TO_HEX(answer.byte()));
    }
    return text;
}

} // namespace

QString READ_SCRATCHPAD(Station& station, const QString& romId) {
    if (!sensorRegisterUnit(romId))
        return QString();
    if (MATCH_ROM(station, romId) != 1)
        return kUnreadScratchpad;
    if (!writeByte(station, onewire::kReadScratchpad))
        return kUnreadScratchpad;
    return readScratchpadBytes(station).value_or(kUnreadScratchpad);
}

QString READ_SCRATCHPAD_ANY(Station& station) {
    SlaveTable::empty(station.table.SLAVE_SCRATCHPAD);
    if (BUS_CHECK(station.link, station.messages) != 1)
        return kUnreadScratchpad;
    if (!writeByte(station, onewire::kSkipRom) || !writeByte(station, onewire::kReadScratchpad))
        return kUnreadScratchpad;
    const std::optional<QString> text = readScratchpadBytes(station);
    if (!text)
        return kUnreadScratchpad;
    station.table.SLAVE_SCRATCHPAD[0] = *text;
    return *text;
}

} // namespace quentaris
