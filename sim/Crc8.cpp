#include "sim/Crc8.h"

namespace quentaris::sim {

quint8 crc8(std::span<const quint8> bytes) {
    // 8Ch is the polynomial 31h reflected: the bus sends every byte LSB first.
    constexpr quint8 kReflectedPolynomial = 0x8C;
    quint8 crc = 0;
    for (quint8 byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1) != 0;
            crc >>= 1;
            if (mix)
                crc ^= kReflectedPolynomial;
            byte >>= 1;
        }
    }
    return crc;
}

} // namespace quentaris::sim
