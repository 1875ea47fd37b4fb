#pragma once

namespace quentaris {

struct Station;

// Ends the program at once, without saving: the bus traffic stops (a transaction waiting now
// fails at once) and every event loop, the nested ones of a running operation included, ends.
void endProgram(Station& station);

} // namespace quentaris
