#pragma once

#include "switches/SwitchResult.h"

#include <QString>
#include <optional>

namespace quentaris {

class MessageSink;
struct Station;

// The DS2408 8-channel addressable switch: eight open-drain outputs, PIO 0 to 7, whose pins are
// sensed, and an activity latch per pin that any change of its level sets until it is reset.
inline constexpr quint8 kDs2408Family = 0x29;
inline constexpr int kDs2408Channels = 8;

// Whether the ROM id text names a DS2408 (its family code).
bool isDs2408(const QString& romId);

// The DS2408's PIO registers, bit n for PIO n.
struct Ds2408State {
    quint8 sensed = 0xFF;  // the pins' logic state: 1 high
    quint8 latches = 0xFF; // the output latches: 0 the transistor conducts and pulls the pin low
    quint8 activity = 0;   // the activity latches: 1 the pin changed since they were last reset

    bool outputOn(int channel) const { return ((latches >> channel) & 1) == 0; }
    bool sensedHigh(int channel) const { return ((sensed >> channel) & 1) != 0; }
    bool active(int channel) const { return ((activity >> channel) & 1) != 0; }
    // The outputs as owserver's PIO.BYTE tells them: bit n set when output n is on.
    quint8 outputsOn() const { return static_cast<quint8>(~latches); }

    bool operator==(const Ds2408State&) const = default;
};

// READ PIO REGISTERS from 0088h of the DS2408 with this ROM id (MATCH ROM) to the end of the page,
// the CRC16 over command, address and data checked; a read that fails it is made once more.
// Nullopt when none passed (no DS2408 answers, or the cable loses bits) or the bus failed (told to
// `messages`, the station's when none is given). `silent`, when given, tells whether the line
// gave all 1s or all 0s: no such device answered, and it was not asked again.
std::optional<Ds2408State> readDs2408(Station& station, const QString& romId,
                                      MessageSink* messages = nullptr, bool* silent = nullptr);

using Ds2408SwitchOutcome = SwitchOutcomeOf<Ds2408State>;

// Switches output `channel` (0 to 7) of the DS2408 with this ROM id, the others left as the
// device holds them: CHANNEL ACCESS WRITE with the byte and its inverse, and the device's AAh.
// The byte after AAh is the pins, which a contact outside may hold low whatever the latch says,
// so the latches are read back from the registers. A write the device did not confirm is tried
// once more.
Ds2408SwitchOutcome switchDs2408(Station& station, const QString& romId, int channel, bool on);

// RESET ACTIVITY LATCHES of the DS2408 with this ROM id, tried once more when its AAh does not
// come: Done, NotTaken (no AAh) or BusNotReady.
SwitchResult resetDs2408Activity(Station& station, const QString& romId);

} // namespace quentaris
