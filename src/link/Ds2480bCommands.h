#pragma once

#include <QtGlobal>
#include <iterator>
#include <optional>

namespace quentaris::ds2480b {

// Command codes of the DS2480B serial 1-Wire line driver at regular speed, and the patterns of
// its response bytes, as its datasheet gives them.

// The line speed after a master reset, where every detection starts.
inline constexpr qint32 kBaudRate = 9600;
// The fastest it runs at.
inline constexpr qint32 kFastestBaudRate = 115200;

// Mode switches. In data mode a byte kCommandMode is taken as a switch unless it is sent twice,
// which writes one such byte on the bus.
inline constexpr quint8 kDataMode = 0xE1;
inline constexpr quint8 kCommandMode = 0xE3;
// Ends a strong pull-up of infinite duration; the pulse's response byte follows.
inline constexpr quint8 kPulseTermination = 0xF1;

// 1-Wire reset; also the timing byte that calibrates the device after a master reset, which
// that one time is not answered.
inline constexpr quint8 kReset = 0xC1;
// Bits 7-6 of a reset response are 11; bit 5 is not fixed (the datasheet's own example answers a
// reset with CDh or EDh).
inline constexpr quint8 kResetResponseMask = 0xC0;
inline constexpr quint8 kResetResponse = 0xC0;
inline constexpr quint8 kResetResultMask = 0x03;
inline constexpr quint8 kResetShorted = 0x00;
inline constexpr quint8 kResetPresence = 0x01;
inline constexpr quint8 kResetAlarmingPresence = 0x02;
inline constexpr quint8 kResetNoPresence = 0x03;
// Bits 2-4 of a reset response: the chip revision, 3 for the DS2480B.
inline constexpr quint8 kChipRevisionMask = 0x1C;
inline constexpr quint8 kChipRevision = 0x0C;

// Single time slot: kSingleBit | bit value | strong pull-up after the slot. The response keeps
// the upper six bits of the command; bits 0-1 are both the level the slot read.
inline constexpr quint8 kSingleBit = 0x81;
inline constexpr quint8 kBitOne = 0x10;
inline constexpr quint8 kBitStrongPullUp = 0x02;
inline constexpr quint8 kBitResponseMask = 0xFC;
inline constexpr quint8 kBitReadMask = 0x03;

// Strong pull-up to 5 V for the configured duration (infinite: until kPulseTermination); its
// response byte comes when the pulse ends. kArmed also arms it after every data-mode byte.
inline constexpr quint8 kPulseStrongPullUp = 0xED;
inline constexpr quint8 kPulseStrongPullUpArmed = 0xEF;
inline constexpr quint8 kPulseResponseMask = 0xFC;
inline constexpr quint8 kPulseResponse = 0xEC;
// What a host relies on in a pulse's response: only its top three bits are certain.
inline constexpr quint8 kPulseResponseSure = 0xE0;

// Search accelerator on or off; no response byte. While on, each 16 bytes of data mode carry
// one search pass: byte k holds ROM bits 4k to 4k+3, bit 2i+1 the direction for bit 4k+i and bit
// 2i its discrepancy flag (sent as 0). The answer holds the bits taken and the flags.
inline constexpr quint8 kSearchAcceleratorOn = 0xB1;
inline constexpr quint8 kSearchAcceleratorOff = 0xA1;
inline constexpr int kSearchBytes = 16;

// Configuration: writing is 0 ppp vvv 1, answered by the command with bit 0 cleared; reading is
// 0 000 ppp 1, answered by 0 000 vvv 0.
inline constexpr quint8 writeParameter(quint8 parameter, quint8 value) {
    return static_cast<quint8>((parameter << 4) | (value << 1) | 1);
}
inline constexpr quint8 readParameter(quint8 parameter) {
    return static_cast<quint8>((parameter << 1) | 1);
}
inline constexpr quint8 kParameterPullDownSlewRate = 1;
inline constexpr quint8 kParameterProgrammingPulse = 2;
inline constexpr quint8 kParameterStrongPullUpDuration = 3;
inline constexpr quint8 kParameterWriteOneLowTime = 4;
inline constexpr quint8 kParameterSampleOffset = 5;
inline constexpr quint8 kParameterLoadSensor = 6;
inline constexpr quint8 kParameterBaudRate = 7;

inline constexpr quint8 kSlewRate137 = 3;     // 1.37 V/µs
inline constexpr quint8 kWriteOneLow10us = 2; // 10 µs
inline constexpr quint8 kSampleOffset8us = 5; // 8 µs
inline constexpr quint8 kPullUpInfinite = 7;  // until kPulseTermination
inline constexpr quint8 kBaud9600 = 0;

// The RS232 rates by the baud rate parameter's value; 4 to 7 repeat them.
inline constexpr qint32 kBaudRates[] = {9600, 19200, 57600, 115200};
inline constexpr qint32 baudRateOfValue(quint8 value) {
    return kBaudRates[value & 3];
}
// The parameter value of a rate the DS2480B has; nullopt for any other.
inline constexpr std::optional<quint8> valueOfBaudRate(qint32 rate) {
    for (quint8 value = 0; value < std::size(kBaudRates); ++value) {
        if (kBaudRates[value] == rate)
            return value;
    }
    return std::nullopt;
}

} // namespace quentaris::ds2480b
