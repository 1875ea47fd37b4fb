#include "rom/RomSearch.h"

#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "link/CommandLink.h"
#include "link/MessageSink.h"
#include "registry/SlaveListRenderer.h"
#include "registry/Station.h"
#include "rom/OneWireCommands.h"
#include "rom/RomIdText.h"
#include "rom/SearchDisplay.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>
#include <array>
#include <optional>

namespace quentaris {

namespace {

// A branch cell whose bit every taking part slave showed alike in this pass.
constexpr quint8 kAgreed = 255;

// One cell per bit position: the direction to take where the slaves disagree (0 until branch 0
// is done there, then 1), or kAgreed for the rest of the pass.
using BranchTable = std::array<quint8, kRomBits>;

// What one run carries from bit to bit and from pass to pass.
struct Walk {
    BranchTable cells{};
    RomBytes code{};
    bool a = false; // the code bit of the taking part slaves, as last read
    bool b = false; // its complement, as last read
    QString romId;  // of the code so far; the previous slave's until a pass rebuilds it
};

// --- Side effects: the display, the table, the main list, the user.

void appendLog(SearchDisplay& display, const QString& piece) {
    // Read back so that whatever the display holds now stays in the log.
    display.setLogText(display.logText() + piece);
}

// `value` in `width` decimal digits, zero-padded as "%0*d" writes it; by hand, since this runs
// for every bit.
void appendDigits(QString& text, int value, int width) {
    const qsizetype end = text.size() + width;
    text.resize(end);
    for (qsizetype at = end - 1; at >= end - width; --at, value /= 10)
        text[at] = QChar(u'0' + value % 10);
}

QString logLine(int bit, quint8 cell, const Walk& walk, quint8 direction) {
    QString line;
    line.reserve(20);
    appendDigits(line, bit, 2);
    line += QStringLiteral("  ");
    appendDigits(line, cell, 3);
    line += QStringLiteral("  -->");
    appendDigits(line, walk.a, 1);
    appendDigits(line, walk.b, 1);
    if (walk.a == walk.b) {
        line += QStringLiteral("-->");
        appendDigits(line, direction, 1);
    }
    return line + QStringLiteral("\r\n");
}

void startRun(Station& station, SearchDisplay& display, bool show) {
    display.load();
    if (show)
        display.show();
    display.setLogText(QString());
    display.clearFound();
    station.table.SLAVE_COUNT = 0;
    station.table.emptyRows();
}

void recordSlave(Station& station, SearchDisplay& display, SlaveListRenderer& renderer,
                 const QString& romId) {
    display.addFound(romId);
    // Rendered before this slave is stored, so the main list shows the ones before it.
    renderer.Command_REFRESH_Click();
    SlaveTable& table = station.table;
    table.SLAVE_COUNT += 1;
    // Beyond row 1000 a slave is listed and counted but stored nowhere.
    if (const std::optional<int> row = table.firstFreeRow())
        table.SLAVE_ROM[*row] = romId;
}

void reportNoSlave(MessageSink& messages, int bit, const QString& romId) {
    messages.showMessage(QStringLiteral("A=B=1     ---> bit:%1   %2").arg(bit).arg(romId));
}

void reportBusChanged(MessageSink& messages, SearchDisplay& display, const QString& romId) {
    const QString what =
        QStringLiteral("Bus hat sich während der Suche geändert: %1 zweimal gefunden").arg(romId);
    appendLog(display, what + QStringLiteral("\r\n"));
    messages.showMessage(what + QStringLiteral(". Bitte erneut suchen !"));
}

// --- The bus.

// The answer byte, or nullopt when none came (after the bus check's message for a silent
// interface): a pass that went on would turn made-up bits into a code.
std::optional<quint8> transact(CommandLink& link, MessageSink& messages, quint8 command,
                               quint8 parameter) {
    return sendOrTell(link, messages, command, parameter);
}

// Bit 0 of a two-slot answer is the code bit, bit 1 its complement; an answer above 3 means
// nothing, so the last reading stands.
void takeSlots(Walk& walk, quint8 slots) {
    if (slots > (bus::kSlotsFirstBit | bus::kSlotsSecondBit))
        return;
    walk.a = (slots & bus::kSlotsFirstBit) != 0;
    walk.b = (slots & bus::kSlotsSecondBit) != 0;
}

void putCodeBit(RomBytes& code, int bit, quint8 direction) {
    quint8& byte = code[bit / 8];
    if (bit % 8 == 0)
        byte = direction;
    else
        byte += static_cast<quint8>(direction << (bit % 8));
}

// --- The walk.

enum class PassEnd { Found, NobodyInAlarm, Aborted };

// The direction the pass takes at `bit` after its two slots read `slots`; nullopt, with how the
// pass ends in `end`, when no slave takes part any more.
std::optional<quint8> chooseDirection(MessageSink& messages, Walk& walk, int bit, quint8 slots,
                                      quint8 command, PassEnd& end) {
    takeSlots(walk, slots);
    if (walk.a && walk.b) {
        // Under ALARM SEARCH nobody at the first bit of the first pass is an answer: no sensor
        // is in alarm. Anywhere else no slave takes part any more.
        if (command == onewire::kAlarmSearch && bit == 0 && walk.romId.isEmpty()) {
            end = PassEnd::NobodyInAlarm;
            return std::nullopt;
        }
        reportNoSlave(messages, bit, walk.romId);
        end = PassEnd::Aborted;
        return std::nullopt;
    }
    quint8& cell = walk.cells[bit];
    // The slaves disagree: the branch table says which side this pass takes.
    if (walk.a == walk.b)
        return cell;
    // They all agree: follow them, and no branch is open here.
    cell = kAgreed;
    return walk.a ? 1 : 0;
}

// Takes the bit into the code and its log line into `log`.
void takeBit(Walk& walk, QString& log, int bit, quint8 direction) {
    log += logLine(bit, walk.cells[bit], walk, direction);
    putCodeBit(walk.code, bit, direction);
    walk.romId = romIdText(walk.code);
}

// Shows the log lines taken and the code grown by them.
void showBits(SearchDisplay& display, const Walk& walk, const QString& log) {
    appendLog(display, log);
    display.setRomIdText(walk.romId);
}

// Lets the window draw what was recorded and take clicks; false when the program is to end.
bool letEventsIn(CommandLink& link) {
    QCoreApplication::processEvents();
    // A handler that just ran may have asked the program to end.
    return !link.ending();
}

// A pass slot by slot: the bus check, the search command, then per bit two read slots and the
// direction written.
PassEnd walkSlotBySlot(CommandLink& link, MessageSink& messages, SearchDisplay& display, Walk& walk,
                       quint8 command) {
    // The bus check has told the user what is wrong, unless the program is ending.
    if (BUS_CHECK(link, messages) != 1)
        return PassEnd::Aborted;
    if (!transact(link, messages, bus::kWriteByte, command))
        return PassEnd::Aborted;
    for (int bit = 0; bit < kRomBits; ++bit) {
        const std::optional<quint8> slots = transact(link, messages, bus::kReadTwoBits, 0);
        if (!slots)
            return PassEnd::Aborted;
        PassEnd end = PassEnd::Aborted;
        const std::optional<quint8> direction =
            chooseDirection(messages, walk, bit, *slots, command, end);
        if (!direction)
            return end;
        if (!transact(link, messages, bus::kWriteBit, *direction))
            return PassEnd::Aborted;
        QString line;
        takeBit(walk, line, bit, *direction);
        showBits(display, walk, line);
        if (!letEventsIn(link))
            return PassEnd::Aborted;
    }
    return PassEnd::Found;
}

// The slots of each bit as the interface's own pass saw them: where the slaves agreed their bit
// and its complement, where they disagreed both 0. Nullopt where nobody may have taken part:
// the interface then wrote 1 whatever was asked, and its flags cannot tell that from a
// disagreement decided for 1 at the last bit.
std::optional<std::array<quint8, kRomBits>> slotsOfPass(const SearchPass& pass,
                                                        const SearchDirections& directions) {
    std::array<quint8, kRomBits> slots{};
    for (int bit = 0; bit < kRomBits; ++bit) {
        if (!pass.discrepancy[bit])
            slots[bit] = pass.taken[bit] ? bus::kSlotsFirstBit : bus::kSlotsSecondBit;
        else if (pass.taken[bit] != directions[bit] || (pass.taken[bit] && bit == kRomBits - 1))
            return std::nullopt;
    }
    return slots;
}

// The pass as the interface runs it by itself in one exchange, taken into the walk bit by bit as
// if its slots had been read one by one. Nullopt when the interface has none, or when its pass
// cannot stand for the slots (no presence pulse, nobody taking part): the pass then goes slot by
// slot, whose bus check and bits tell the user what is wrong.
std::optional<PassEnd> takeInterfacePass(CommandLink& link, MessageSink& messages,
                                         SearchDisplay& display, Walk& walk, quint8 command) {
    SearchDirections directions{};
    for (int bit = 0; bit < kRomBits; ++bit)
        directions[bit] = walk.cells[bit] == 1;
    const LinkSearchPass pass = link.searchPass(command, directions);
    if (!pass.ok() && pass.error() == LinkError::Unsupported)
        return std::nullopt;
    if (!pass.ok()) {
        tellLinkFailure(link, messages, pass.error());
        return PassEnd::Aborted;
    }
    if (!pass.value().presence)
        return std::nullopt;
    const std::optional<std::array<quint8, kRomBits>> slots = slotsOfPass(pass.value(), directions);
    if (!slots)
        return std::nullopt;
    // The pass came in one exchange: the display takes its 64 lines at once, and the window
    // catches up once, not after every bit.
    QString log;
    for (int bit = 0; bit < kRomBits; ++bit) {
        PassEnd end = PassEnd::Aborted;
        const std::optional<quint8> direction =
            chooseDirection(messages, walk, bit, (*slots)[bit], command, end);
        if (!direction) {
            showBits(display, walk, log);
            return end;
        }
        takeBit(walk, log, bit, *direction);
    }
    showBits(display, walk, log);
    return letEventsIn(link) ? PassEnd::Found : PassEnd::Aborted;
}

// One reset-to-bit-63 pass: isolates the slave the branch table leads to.
PassEnd runPass(CommandLink& link, MessageSink& messages, SearchDisplay& display, Walk& walk,
                quint8 command) {
    display.setLogText(QString());
    walk.code.fill(0);
    if (const std::optional<PassEnd> end =
            takeInterfacePass(link, messages, display, walk, command))
        return *end;
    return walkSlotBySlot(link, messages, display, walk, command);
}

// Prepares the next pass: the deepest branch where 0 was taken turns to 1, the cells below it
// keep the path that leads there, and everything above it starts afresh. False when every
// branch is done.
bool turnDeepestOpenBranch(BranchTable& cells) {
    const auto open = std::find(cells.rbegin(), cells.rend(), quint8(0));
    if (open != cells.rend())
        *open = 1;
    std::replace(cells.begin(), cells.end(), kAgreed, quint8(0));
    if (open == cells.rend())
        return false;
    std::fill(open.base(), cells.end(), quint8(0));
    return true;
}

} // namespace

SearchWalkEnd walkSearch(CommandLink& link, MessageSink& messages, SearchDisplay& display,
                         quint8 command, const std::function<void(const QString&)>& found) {
    Walk walk;
    QSet<QString> foundBefore;
    do {
        switch (runPass(link, messages, display, walk, command)) {
        case PassEnd::Found:
            // On an unchanged bus every pass isolates a code above the last; one seen before means
            // the branch table no longer fits the slaves, and going on would list it twice.
            if (foundBefore.contains(walk.romId)) {
                reportBusChanged(messages, display, walk.romId);
                return SearchWalkEnd::BusChanged;
            }
            foundBefore.insert(walk.romId);
            found(walk.romId);
            break;
        case PassEnd::NobodyInAlarm:
            return SearchWalkEnd::Complete;
        case PassEnd::Aborted:
            return SearchWalkEnd::Aborted;
        }
    } while (turnDeepestOpenBranch(walk.cells));
    return SearchWalkEnd::Complete;
}

SearchWalkEnd walkSearch(Station& station, SearchDisplay& display, quint8 command,
                         const std::function<void(const QString&)>& found) {
    return walkSearch(station.link, station.messages, display, command, found);
}

SearchWalkEnd SEARCH_ROM(Station& station, SearchDisplay& display, SlaveListRenderer& renderer,
                         bool show) {
    startRun(station, display, show);
    // A run that did not complete keeps what it found, and the display stays loaded.
    const SearchWalkEnd end =
        walkSearch(station, display, onewire::kSearchRom,
                   [&](const QString& romId) { recordSlave(station, display, renderer, romId); });
    if (end == SearchWalkEnd::Complete && display.closeWhenDone())
        display.unload();
    return end;
}

SearchWalkEnd searchAndListSlaves(Station& station, SearchDisplay& display,
                                  SlaveListRenderer& renderer, bool show) {
    const SearchWalkEnd end = SEARCH_ROM(station, display, renderer, show);
    if (!station.link.ending())
        renderer.Command_REFRESH_Click();
    return end;
}

} // namespace quentaris
