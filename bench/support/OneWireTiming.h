#pragma once

#include <chrono>

namespace quentaris::bench {

// The datasheets' regular-speed timings, the floor of every figure held against the 1-Wire line
// itself: a reset is tRSTL 512 us and tRSTH 584 us, a time slot tSLOT 60 us; the sensors convert
// in 750 ms at 12 bits (tCONV of the DS18B20 and the DS18S20).
inline constexpr std::chrono::duration<double, std::milli> kResetTime =
    std::chrono::microseconds(512 + 584);
inline constexpr std::chrono::duration<double, std::milli> kSlotTime =
    std::chrono::microseconds(60);
inline constexpr std::chrono::duration<double, std::milli> kConversionTime =
    std::chrono::milliseconds(750);

} // namespace quentaris::bench
