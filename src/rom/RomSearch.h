#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace quentaris {

class CommandLink;
class MessageSink;
struct Station;
class SearchDisplay;
class SlaveListRenderer;

// BusChanged: a pass isolated a code found before in this run, which an unchanged bus never
// does; the codes found so far may lack slaves, so nobody should keep them as the bus.
enum class SearchWalkEnd { Complete, Aborted, BusChanged };

// The search walk both SEARCH ROM and ALARM SEARCH take, with `command` (F0h or ECh) sent after
// each pass's bus check: pass after pass, lowest code first, logging each bit in the display and
// giving each code isolated to `found`. Aborted as SEARCH_ROM below; under ALARM SEARCH a bus
// where nobody answers the first bit is complete with nothing found (no sensor in alarm). A code
// isolated again ends the walk as BusChanged before it reaches `found`, saying so in the log and
// to the user: a slave came or went between two passes. It does not search again by itself, since
// a slave that keeps coming and going would keep it searching.
SearchWalkEnd walkSearch(Station& station, SearchDisplay& display, quint8 command,
                         const std::function<void(const QString&)>& found);
// The same walk telling what fails to `messages` instead of the station's user.
SearchWalkEnd walkSearch(CommandLink& link, MessageSink& messages, SearchDisplay& display,
                         quint8 command, const std::function<void(const QString&)>& found);

// Finds every slave on the bus with SEARCH ROM, pass after pass, lowest code first (codes read
// with bit position 0 as the most significant bit). Starts the slave table afresh, counts the
// slaves in SLAVE_COUNT, stores each in the first free row (none beyond row 1000), logs every
// bit of the current pass and lists each code found in the display, and renders the main list
// after each slave, before storing it. `show` shows the display first.
//
// Aborted, the slaves found so far stay listed, counted and stored, and the display stays
// loaded: when the bus check fails, when no slave answers a bit (after a message), when a
// transaction gets no answer (after the bus check's message for a silent interface), and within
// the current bit, without a message, when the program is ending. Ended as BusChanged, the same
// holds: each slave is listed once.
SearchWalkEnd SEARCH_ROM(Station& station, SearchDisplay& display, SlaveListRenderer& renderer,
                         bool show);

// What both SEARCH buttons run: SEARCH_ROM, then the main list rendered once more, since the
// search renders before storing each slave and would leave the last one out of the list. No
// rendering when the program is ending.
SearchWalkEnd searchAndListSlaves(Station& station, SearchDisplay& display,
                                  SlaveListRenderer& renderer, bool show);

} // namespace quentaris
