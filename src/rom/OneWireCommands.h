#pragma once

#include <QtGlobal>

namespace quentaris::onewire {

// ROM commands.
inline constexpr quint8 kReadRom = 0x33;
inline constexpr quint8 kMatchRom = 0x55;
inline constexpr quint8 kSkipRom = 0xCC;
inline constexpr quint8 kSearchRom = 0xF0;
inline constexpr quint8 kAlarmSearch = 0xEC;

// Function commands: temperature sensors, and the private data write of the house devices.
inline constexpr quint8 kConvertT = 0x44;
inline constexpr quint8 kReadScratchpad = 0xBE;
inline constexpr quint8 kWriteScratchpad = 0x4E;
inline constexpr quint8 kCopyScratchpad = 0x48;
inline constexpr quint8 kRecallEeprom = 0xB8;
inline constexpr quint8 kReadPowerSupply = 0xB4;
inline constexpr quint8 kWritePrivateData = 0xF6;

} // namespace quentaris::onewire
