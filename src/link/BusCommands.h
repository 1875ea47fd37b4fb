#pragma once

#include <QtGlobal>

namespace quentaris::bus {

// Letters of the bus interface; each travels as its upper-case ASCII code.
inline constexpr quint8 kFrameStart = '*';

inline constexpr quint8 kEcho = 'V';          // answers 'V' when the device is present
inline constexpr quint8 kLineTest = 'T';      // answers 1 when the line reads high
inline constexpr quint8 kResetPresence = 'P'; // answers 0 when a slave gave a presence pulse
inline constexpr quint8 kPullLow = 'L';       // holds the line low; answers 'L'
inline constexpr quint8 kStrongPower = 'S';   // drives the line high; answers 'S'
inline constexpr quint8 kWriteBit = 'I';      // parameter: the bit
inline constexpr quint8 kReadBit = 'D';       // answers the bit read
inline constexpr quint8 kReadTwoBits = 'Z';   // bit 0: first slot, bit 1: second slot
inline constexpr quint8 kReadByte = 'R';      // answers the byte, read LSB first
inline constexpr quint8 kWriteByte = 'W';     // parameter: the byte, written LSB first

// Answers the callers test.
inline constexpr quint8 kEchoAnswer = 'V';
inline constexpr quint8 kLineFree = 1;
inline constexpr quint8 kPresence = 0;
inline constexpr quint8 kPullLowAnswer = 'L';
inline constexpr quint8 kStrongPowerAnswer = 'S';
inline constexpr quint8 kSlotsFirstBit = 0x01;
inline constexpr quint8 kSlotsSecondBit = 0x02;

} // namespace quentaris::bus
