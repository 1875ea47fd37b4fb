#include "owserver/BusWork.h"

#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "link/CommandLink.h"
#include "rom/OneWireCommands.h"
#include "rom/RomCommands.h"
#include "rom/RomSearch.h"
#include "rom/UnshownSearchDisplay.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadText.h"

namespace quentaris::owserver {

bool BusWork::ready() {
    if (!ready_)
        ready_ = BUS_CHECK(link_, messages_) == 1;
    // An interface that stopped answering would only time out again for every further question.
    return *ready_ && link_.answering();
}

bool BusWork::ending() const {
    return link_.ending();
}

bool BusWork::writeByte(quint8 byte) {
    return sendOrTell(link_, messages_, bus::kWriteByte, byte).has_value();
}

std::optional<QList<RomBytes>> BusWork::search(quint8 command) {
    if (!ready())
        return std::nullopt;
    UnshownSearchDisplay display;
    QList<RomBytes> found;
    const SearchWalkEnd end =
        walkSearch(link_, messages_, display, command, [&](const QString& romId) {
            // A code that fails its check names no slave anybody could address.
            if (romIdPassesCheck(romId))
                found.append(*romCodeOf(romId));
        });
    if (end != SearchWalkEnd::Complete)
        return std::nullopt;
    return found;
}

bool BusWork::convertEverySensor(Clock::Duration wait) {
    // Not only after the bus check: a slave still in the command before (the end of a WRITE
    // SCRATCHPAD) would take SKIP ROM and CONVERT T as bytes of it and convert nothing.
    if (!ready() || sendOrTell(link_, messages_, bus::kResetPresence, 0) != bus::kPresence ||
        !startEveryConversion(link_, messages_))
        return false;
    link_.wait(wait);
    return !link_.ending();
}

bool BusWork::convertSensor(const QString& romId, Clock::Duration wait) {
    if (!ready() || !addressSlave(link_, messages_, romId) || !writeByte(onewire::kConvertT))
        return false;
    link_.wait(wait);
    return !link_.ending();
}

QString BusWork::readScratchpad(const QString& romId) {
    if (!ready())
        return kUnreadScratchpad;
    return readAddressedScratchpad(link_, messages_,
                                   [&] { return addressSlave(link_, messages_, romId); });
}

std::optional<bool> BusWork::readParasitePower(const QString& romId) {
    if (!ready() || !addressSlave(link_, messages_, romId) || !writeByte(onewire::kReadPowerSupply))
        return std::nullopt;
    const std::optional<quint8> slot = sendOrTell(link_, messages_, bus::kReadBit, 0);
    if (!slot)
        return std::nullopt;
    // A parasite-powered sensor pulls the read slot low.
    return *slot == 0;
}

bool BusWork::writeScratchpad(const QString& romId, quint8 alarmHigh, quint8 alarmLow,
                              std::optional<quint8> config) {
    if (!ready() || !addressSlave(link_, messages_, romId) ||
        !writeByte(onewire::kWriteScratchpad) || !writeByte(alarmHigh) || !writeByte(alarmLow))
        return false;
    return !config || writeByte(*config);
}

} // namespace quentaris::owserver
