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
    return sendOrTell(station.link, station.messages, bus::kWriteByte, byte).has_value();
}

// The nine bytes after READ SCRATCHPAD, each in front of those before; nothing when a byte did
// not come (silence or a failed link), since a text with it would hold a made-up byte.
std::optional<QString> readScratchpadBytes(Station& station) {
    QString text;
    for (int byte = 0; byte < kScratchpadBytes; ++byte) {
        const std::optional<quint8> read =
            sendOrTell(station.link, station.messages, bus::kReadByte, 0);
        if (!read)
            return std::nullopt;
        text.prepend(BYTE_TO_HEX(*read));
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
    if (BUS_CHECK(station.link, station.messages) != 1)
        return kUnreadScratchpad;
    if (!writeByte(station, onewire::kSkipRom) || !writeByte(station, onewire::kReadScratchpad))
        return kUnreadScratchpad;
    return readScratchpadBytes(station).value_or(kUnreadScratchpad);
}

} // namespace quentaris
