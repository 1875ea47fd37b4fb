#include "rom/Crc8.h"

#include <array>

namespace quentaris {

namespace {

// The check byte after one more byte, per value of (check byte XOR byte): one look-up per
// byte instead of eight shifts.
constexpr std::array<quint8, 256> kNextCheck = [] {
    // 8Ch is 31h reflected: the bus sends every byte least significant bit first.
    constexpr quint8 kReflectedPolynomial = 0x8C;
    std::array<quint8, 256> table{};
    for (int value = 0; value < 256; ++value) {
        quint8 remainder = static_cast<quint8>(value);
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder & 1) ? quint8((remainder >> 1) ^ kReflectedPolynomial)
                                        : quint8(remainder >> 1);
        table[value] = remainder;
    }
    return table;
}();

} // namespace

quint8 crc8(std::span<const quint8> bytes) {
    quint8 check = 0;
    for (const quint8 byte : bytes)
        check = kNextCheck[check ^ byte];
    return check;
}

} // namespace quentaris
