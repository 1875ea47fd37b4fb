#pragma once

#include "switches/SwitchResult.h"

#include <QString>
#include <array>
#include <optional>

namespace quentaris {

class MessageSink;
struct Station;

// The DS2413 dual channel addressable switch: two open-drain outputs, A and B, whose pins are
// sensed too.
inline constexpr quint8 kDs2413Family = 0x3A;
inline constexpr int kDs2413Channels = 2;

// Whether the ROM id text names a DS2413 (its family code).
bool isDs2413(const QString& romId);

// What a DS2413's status byte tells of its channels, A first.
struct Ds2413State {
    // The output transistor conducts and pulls the pin low (its latch holds 0).
    std::array<bool, kDs2413Channels> outputOn{};
    // The pin is high: neither the output nor anything outside pulls it low.
    std::array<bool, kDs2413Channels> sensedHigh{};

    bool operator==(const Ds2413State&) const = default;
};

// The state a status byte of PIO ACCESS READ or WRITE gives; nullopt when its upper four bits
// are not the complement of its lower four, as a bit lost on the cable leaves them.
std::optional<Ds2413State> ds2413StateOf(quint8 statusByte);

// PIO ACCESS READ of the DS2413 with this ROM id (MATCH ROM); a status byte that fails its
// check is read once more. Nullopt when none passed or the bus failed (told to `messages`, the
// station's when none is given). `silent`, when given, tells whether the line gave all 1s or all
// 0s: no such device answered, and it was not asked again.
std::optional<Ds2413State> readDs2413(Station& station, const QString& romId,
                                      MessageSink* messages = nullptr, bool* silent = nullptr);

using SwitchOutcome = SwitchOutcomeOf<Ds2413State>;

// Switches one output of the DS2413 with this ROM id, the other left as the device holds it:
// PIO ACCESS WRITE with the byte and its inverse, the device's AAh, and the status byte after it
// (read once more with PIO ACCESS READ when that byte fails its check). A write the device did
// not confirm is tried once more.
SwitchOutcome switchDs2413(Station& station, const QString& romId, int channel, bool on);

} // namespace quentaris
