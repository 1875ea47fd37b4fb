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

bool writeByte(CommandLink& link, MessageSink& messages, quint8 byte) {
    return sendOrTell(link, messages, bus::kWriteByte, byte).has_value();
}

// READ SCRATCHPAD and the nine bytes after it, each in front of those before; nothing when a
// byte did not come (silence or a failed link), since a text with it would hold a made-up byte.
std::optional<QString> readScratchpadOnce(CommandLink& link, MessageSink& messages) {
    ByteRun run{ByteOperation::write(onewire::kReadScratchpad)};
    run.append(ByteRun(kScratchpadBytes, ByteOperation::read()));
    const std::optional<QByteArray> read = exchangeBytesOrTell(link, messages, run);
    if (!read)
        return std::nullopt;
    QString text;
    for (const char byte : read->sliced(1))
        text.prepend(BYTE_TO_HEX(static_cast<quint8>(byte)));
    return text;
}

} // namespace

QString readAddressedScratchpad(CommandLink& link, MessageSink& messages,
                                const std::function<bool()>& address) {
    const auto readOnce = [&]() -> std::optional<QString> {
        if (!address())
            return std::nullopt;
        return readScratchpadOnce(link, messages);
    };
    // A bit lost on a long cable is seldom lost twice. A healthy bus sees one read; a bus that
    // did not answer is not asked again.
    std::optional<QString> text = readOnce();
    if (text && !scratchpadPassesCheck(*text))
        text = readOnce();
    return text.value_or(kUnreadScratchpad);
}

QString READ_SCRATCHPAD(Station& station, const QString& romId) {
    if (!sensorRegisterUnit(romId))
        return QString();
    return readAddressedScratchpad(station.link, station.messages,
                                   [&] { return MATCH_ROM(station, romId) == 1; });
}

QString READ_SCRATCHPAD_ANY(Station& station) {
    return readAddressedScratchpad(station.link, station.messages, [&] {
        return BUS_CHECK(station.link, station.messages) == 1 &&
               writeByte(station.link, station.messages, onewire::kSkipRom);
    });
}

} // namespace quentaris
