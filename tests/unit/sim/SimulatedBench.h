#pragma once

#include "sim/BusInterface.h"
#include "sim/SimulatedPort.h"
#include "sim/VirtualClock.h"

#include <QByteArray>

namespace quentaris::testing {

// The device model behind an open simulated port, driven with raw frame bytes.
struct SimulatedBench {
    sim::VirtualClock clock;
    sim::BusInterface device;
    sim::SimulatedPort port{device, clock};

    SimulatedBench() { port.open(); }

    // Writes "*", command, parameter and takes every byte that came back.
    QByteArray exchange(quint8 command, quint8 parameter = 0) {
        port.write(QByteArray(1, '*'));
        port.write(QByteArray(1, static_cast<char>(command)));
        port.write(QByteArray(1, static_cast<char>(parameter)));
        port.flush();
        return port.read().value_or(QByteArray());
    }
    // The single answer byte of a frame; -1 when there was not exactly one.
    int answer(quint8 command, quint8 parameter = 0) {
        const QByteArray bytes = exchange(command, parameter);
        return bytes.size() == 1 ? static_cast<quint8>(bytes[0]) : -1;
    }

    int reset() { return answer('P'); }
    void writeByte(quint8 byte) { answer('W', byte); }
    int readByte() { return answer('R'); }
    QByteArray readBytes(int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += static_cast<char>(readByte());
        return bytes;
    }
    void matchRom(const sim::RomCode& rom) {
        writeByte(0x55);
        for (const quint8 byte : rom)
            writeByte(byte);
    }
};

inline QByteArray bytesOf(std::initializer_list<quint8> values) {
    QByteArray bytes;
    for (const quint8 value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

template <typename Container> QByteArray bytesOf(const Container& values) {
    QByteArray bytes;
    for (const quint8 value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

} // namespace quentaris::testing
