#include "rom/RomCommands.h"

#include "hex/HexText.h"
#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomIdText.h"

#include <optional>

namespace quentaris {

namespace {

// The code bytes in bus order, read from the two-character pieces at positions 15, 13, ..., 1
// (fewer characters, or none, where the text is shorter); nullopt when a piece is not hex.
std::optional<RomBytes> codeOfRomId(const QString& romId) {
    RomBytes code{};
    for (int byte = 0; byte < 8; ++byte) {
        const std::optional<quint8> value = HEX_TO_BYTE(romId.mid(14 - 2 * byte, 2));
        if (!value)
            return std::nullopt;
        code[byte] = *value;
    }
    return code;
}

bool writeByte(Station& station, quint8 byte) {
    return station.link.SEND_COMMAND(bus::kWriteByte, byte).ok();
}

} // namespace

QString READ_ROM_ID(Station& station) {
    SlaveTable::empty(station.table.SLAVE_ROM);
    if (BUS_CHECK(station.link, station.messages) != 1)
        return kUnreadRomId;
    if (!writeByte(station, onewire::kReadRom))
        return kUnreadRomId;

    RomBytes code{};
    for (quint8& byte : code) {
        const LinkAnswer answer = station.link.SEND_COMMAND(bus::kReadByte, 0);
        // A byte the port could not deliver is no part of any code.
        if (!answer.ok())
            return kUnreadRomId;
        byte = answer.byte();
    }
    const QString romId = romIdText(code);
    station.table.SLAVE_ROM[0] = romId;
    return romId;
}

quint8 SKIP_ROM(Station& station) {
    if (BUS_CHECK(station.link, station.messages) != 1)
        return 0;
    return writeByte(station, onewire::kSkipRom) ? 1 : 0;
}

quint8 MATCH_ROM(Station& station, const QString& romId) {
    // Checked before the bus is touched: a guessed byte would address the wrong slave.
    const std::optional<RomBytes> code = codeOfRomId(romId);
    if (!code)
        return 0;
    if (BUS_CHECK(station.link, station.messages) != 1)
        return 0;
    if (!writeByte(station, onewire::kMatchRom))
        return 0;
    for (const quint8 byte : *code) {
        if (!writeByte(station, byte))
            return 0;
    }
    return 1;
}

} // namespace quentaris
