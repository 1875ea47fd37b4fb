#pragma once

#include "link/Clock.h"
#include "rom/RomIdText.h"

#include <QList>
#include <QString>
#include <optional>

namespace quentaris {
class CommandLink;
class MessageSink;
} // namespace quentaris

namespace quentaris::owserver {

// The bus operations the namespace asks for, run inside one operation of the gate. The bus is
// checked once, at the first operation; after a failed check every operation fails at once, and
// link failures are told to `messages`.
class BusWork {
public:
    BusWork(CommandLink& link, MessageSink& messages) : link_(link), messages_(messages) {}

    // Whether the bus check passed; checked at the first call.
    bool ready();
    // SEARCH ROM (F0h) or ALARM SEARCH (ECh): the codes found whose check byte matches, in the
    // order found; nullopt when the search was cut off or the bus changed under it.
    std::optional<QList<RomBytes>> search(quint8 command);
    // A reset, then CONVERT T for every sensor at once and the wait; false when it was not
    // started.
    bool convertEverySensor(Clock::Duration wait);
    // CONVERT T for one sensor, then the wait.
    bool convertSensor(const QString& romId, Clock::Duration wait);
    // READ SCRATCHPAD, read once more when it fails its check: the scratchpad text, or the unread
    // text.
    QString readScratchpad(const QString& romId);
    // READ POWER SUPPLY: true for a sensor on parasite power; nullopt when the bus failed.
    std::optional<bool> readParasitePower(const QString& romId);
    // WRITE SCRATCHPAD: TH, TL and, when given, the configuration register.
    bool writeScratchpad(const QString& romId, quint8 alarmHigh, quint8 alarmLow,
                         std::optional<quint8> config);
    // Whether the link is ending: the program is on its way out.
    bool ending() const;

private:
    bool writeByte(quint8 byte);

    CommandLink& link_;
    MessageSink& messages_;
    std::optional<bool> ready_;
};

} // namespace quentaris::owserver
