#pragma once

#include <QtGlobal>
#include <chrono>
#include <iterator>
#include <optional>

namespace quentaris::sim::ds2480bWire {

// Wire times of the DS2480B at regular speed, as its datasheet gives them, for pacing the
// simulator and for benchmarks that compare against the wire.

// A byte on the serial line: start bit, 8 data bits, stop bit.
inline constexpr int kBitsPerByte = 10;
inline constexpr std::chrono::nanoseconds byteTime(qint32 baud) {
    return std::chrono::nanoseconds(1'000'000'000LL * kBitsPerByte / baud);
}

// Reset: 512 µs low, then 584 µs for the presence pulse and the line to settle.
inline constexpr std::chrono::microseconds kResetTime{512 + 584};
// One time slot, write or read; slots within a byte follow without a gap.
inline constexpr std::chrono::microseconds kSlotTime{60};
inline constexpr int kSlotsPerDataByte = 8;
// With the search accelerator on, each byte carries 4 ROM bits of 3 slots each.
inline constexpr int kSlotsPerSearchByte = 12;

// The strong pull-up duration parameter's values 0-5; 7 (and the forbidden 6) hold it until
// the pulse termination command: nullopt.
inline constexpr std::optional<std::chrono::microseconds> strongPullUpTime(quint8 value) {
    constexpr std::chrono::microseconds kTimes[] = {
        std::chrono::microseconds{16'400},  std::chrono::microseconds{65'500},
        std::chrono::microseconds{131'000}, std::chrono::microseconds{262'000},
        std::chrono::microseconds{524'000}, std::chrono::microseconds{1'048'000}};
    if (value < std::size(kTimes))
        return kTimes[value];
    return std::nullopt;
}

} // namespace quentaris::sim::ds2480bWire
