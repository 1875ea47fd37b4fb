#include "switches/Ds2413Switch.h"

#include "link/SilentRead.h"
#include "registry/Station.h"
#include "rom/RomIdText.h"
#include "switches/AddressedRun.h"

namespace quentaris {

namespace {

constexpr quint8 kPioAccessRead = 0xF5;
constexpr quint8 kPioAccessWrite = 0x5A;
constexpr quint8 kConfirmation = 0xAA;
// Bits 2 to 7 of a PIO ACCESS WRITE's data byte mean nothing; the datasheet asks for 1s.
constexpr quint8 kUnusedDataBits = 0xFC;

// `ended` when no second read would help: the bus failed, or nobody answered.
std::optional<Ds2413State> readOnce(Station& station, const QString& romId, bool& ended,
                                    bool& silent, MessageSink* messages) {
    const std::optional<QByteArray> answers = addressedRun(
        station, romId, {ByteOperation::write(kPioAccessRead), ByteOperation::read()}, messages);
    silent = answers && isSilentRead(answers->mid(1));
    ended = !answers || silent;
    if (ended)
        return std::nullopt;
    return ds2413StateOf(static_cast<quint8>(answers->at(1)));
}

} // namespace

bool isDs2413(const QString& romId) {
    const std::optional<RomBytes> code = romCodeOf(romId);
    return code && (*code)[0] == kDs2413Family;
}

std::optional<Ds2413State> ds2413StateOf(quint8 statusByte) {
    const quint8 low = statusByte & 0x0F;
    if ((statusByte >> 4) != (~low & 0x0F))
        return std::nullopt;
    Ds2413State state;
    for (int channel = 0; channel < kDs2413Channels; ++channel) {
        state.sensedHigh[channel] = ((low >> (2 * channel)) & 1) != 0;
        state.outputOn[channel] = ((low >> (2 * channel + 1)) & 1) == 0;
    }
    return state;
}

std::optional<Ds2413State> readDs2413(Station& station, const QString& romId, MessageSink* messages,
                                      bool* silent) {
    bool ended = false;
    bool nobody = false;
    std::optional<Ds2413State> state = readOnce(station, romId, ended, nobody, messages);
    // A bit lost on a long cable is seldom lost twice; a bus that failed is not asked again.
    if (!state && !ended)
        state = readOnce(station, romId, ended, nobody, messages);
    if (silent)
        *silent = nobody;
    return state;
}

SwitchOutcome switchDs2413(Station& station, const QString& romId, int channel, bool on) {
    const std::optional<Ds2413State> before = readDs2413(station, romId);
    if (!before)
        return {station.link.answering() ? SwitchResult::Unreadable : SwitchResult::BusNotReady,
                std::nullopt};
    Ds2413State wanted = *before;
    wanted.outputOn[channel] = on;
    quint8 data = kUnusedDataBits;
    for (int c = 0; c < kDs2413Channels; ++c) {
        if (!wanted.outputOn[c])
            data |= static_cast<quint8>(1u << c);
    }
    const ByteRun run{ByteOperation::write(kPioAccessWrite), ByteOperation::write(data),
                      ByteOperation::write(static_cast<quint8>(~data)), ByteOperation::read(),
                      ByteOperation::read()};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<QByteArray> answers = addressedRun(station, romId, run);
        if (!answers)
            return {SwitchResult::BusNotReady, std::nullopt};
        if (static_cast<quint8>(answers->at(3)) != kConfirmation)
            continue;
        // The status byte after the confirmation is the device's read-back of the new latches.
        std::optional<Ds2413State> after = ds2413StateOf(static_cast<quint8>(answers->at(4)));
        if (!after)
            after = readDs2413(station, romId);
        const bool taken = after && after->outputOn == wanted.outputOn;
        return {taken ? SwitchResult::Done : SwitchResult::NotTaken, after};
    }
    // Unconfirmed twice: what the device holds now.
    return {SwitchResult::NotTaken, readDs2413(station, romId)};
}

} // namespace quentaris
