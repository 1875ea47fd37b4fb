#include "sensors/Scratchpad.h"

#include "hex/HexText.h"
#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"
#include "sensors/ScratchpadCheck.h"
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

// Reads with `readOnce` (addressing, READ SCRATCHPAD, nine bytes) and, when the bytes came but
// fail their check, once more the same way: a bit lost on a long cable is seldom lost twice. A
// healthy bus sees one read; a bus that did not answer is not asked again.
template <typename ReadOnce> QString readWithOneRetry(ReadOnce readOnce) {
    std::optional<QString> text = readOnce();
    if (text && !scratchpadPassesCheck(*text))
        text = readOnce();
    return text.value_or(kUnreadScratchpad);
}

} // namespace

QString READ_SCRATCHPAD(Station& station, const QString& romId) {
    if (!sensorRegisterUnit(romId))
        return QString();
    return readWithOneRetry([&]() -> std::optional<QString> {
        if (MATCH_ROM(station, romId) != 1 || !writeByte(station, onewire::kReadScratchpad))
            return std::nullopt;
        return readScratchpadBytes(station);
    });
}

QString READ_SCRATCHPAD_ANY(Station& station) {
    return readWithOneRetry([&]() -> std::optional<QString> {
        if (BUS_CHECK(station.link, station.messages) != 1 ||
            !writeByte(station, onewire::kSkipRom) || !writeByte(station, onewire::kReadScratchpad))
            return std::nullopt;
        return readScratchpadBytes(station);
    });
}

} // namespace quentaris
