#pragma once

namespace quentaris {

struct Station;
class SearchDisplay;
class SlaveListRenderer;

// Finds every slave on the bus with SEARCH ROM, pass after pass, lowest code first (codes read
// with bit position 0 as the most significant bit). Starts the slave table afresh, counts the
// slaves in SLAVE_COUNT, stores each in the first free row (none beyond row 1000), logs every
// bit of the current pass and lists each code found in the display, and renders the main list
// after each slave, before storing it. `show` shows the display first.
//
// Aborted, the slaves found so far stay listed, counted and stored, and the display stays
// loaded: when the bus check fails, when no slave answers a bit (after a message), when a
// transaction gets no answer (after the bus check's message for a silent interface), and within
// the current bit, without a message, when the program is ending.
void SEARCH_ROM(Station& station, SearchDisplay& display, SlaveListRenderer& renderer, bool show);

// What both SEARCH buttons run: SEARCH_ROM, then the main list rendered once more, since the
// search renders before storing each slave and would leave the last one out of the list. No
// rendering when the program is ending.
void searchAndListSlaves(Station& station, SearchDisplay& display, SlaveListRenderer& renderer,
                         bool show);

} // namespace quentaris
