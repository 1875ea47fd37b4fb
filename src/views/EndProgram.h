#pragma once

namespace quentaris {

struct Station;

// Ends the program at once, as "Beenden" and "END" do: every transaction fails from now on (the
// one waiting too), bus operations waiting for their turn are dropped, every event loop ends,
// all windows close, and nothing is saved.
void endProgram(Station& station);

} // namespace quentaris
