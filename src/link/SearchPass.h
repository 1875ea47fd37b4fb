#pragma once

#include "link/LinkAnswer.h"

#include <array>

namespace quentaris {

inline constexpr int kRomBits = 64;

// At each ROM bit, bit 0 first: the direction to take where the slaves disagree.
using SearchDirections = std::array<bool, kRomBits>;

// A pass of SEARCH ROM or ALARM SEARCH that the interface carries out by itself: a reset, the
// search command and at each bit the two slots read and the direction written.
struct SearchPass {
    // A slave answered the reset; without a presence pulse the bits tell nothing.
    bool presence = false;
    // Both slots of the bit read alike: the slaves disagreed, or none took part.
    std::array<bool, kRomBits> discrepancy{};
    // The bit written: the slaves' own where they agreed, the direction asked where they
    // disagreed, 1 where none took part.
    std::array<bool, kRomBits> taken{};
};

using LinkSearchPass = LinkOutcome<SearchPass>;

} // namespace quentaris
