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

constexpr qsizetype kRomIdLength = 16;

// The code bytes in bus order, read from the two-character pieces at positions 15, 13, ..., 1;
// nullopt unless the text is 16 hex digits: a short text padded with zeros would address a
// slave nobody named.
std::optional<RomBytes> codeOfRomId(const QString& romId) {
    if (romId.size() != kRomIdLength)
        return std::nullopt;
    RomBytes code{};
    for (int byte = 0; byte < 8; ++byte) {
        const std::optional<quint8> value = HEX_TO_BYTE(romId.mid(14 - 2 * byte, 2));
        if (!value)
            return std::nullopt;
        code[byte] = *value;
    }
    return code;
}

// A byte the interface does not acknowledge may not be on the bus: what follows would go to a
// slave nobody addressed.
bool writeByte(Station& station, quint8 byte) {
    return sendOrTell(station.link, station.messages, bus::kWriteByte, byte).has_value();
}

} // namespace

QString READ_ROM_ID(Station& station) {
    if (BUS_CHECK(station.link, station.messages) != 1)
        return kUnreadRomId;
    if (!writeByte(station, onewire::kReadRom))
        return kUnreadRomId;

    RomBytes code{};
    for (quint8& byte : code) {
        // A byte that did not come is no part of any code.
        const std::optional<quint8> read =
            sendOrTell(station.link, station.messages, bus::kReadByte, 0);
        if (!read)
            return kUnreadRomId;
        byte = *read;
    }
    // Only a code read whole replaces the table, so that a failed read leaves the list the user
    // may still save. The new slave starts with nothing of the rows before it: its comment is
    // read from its own file at the next rendering.
    const QString romId = romIdText(code);
    station.table.emptyRows();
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
