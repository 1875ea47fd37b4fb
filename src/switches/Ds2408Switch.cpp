#include "switches/Ds2408Switch.h"

#include "link/SilentRead.h"
#include "registry/Station.h"
#include "rom/Crc16.h"
#include "rom/RomIdText.h"
#include "switches/AddressedRun.h"

#include <span>

namespace quentaris {

namespace {

constexpr quint8 kReadPioRegisters = 0xF0;
constexpr quint8 kChannelAccessWrite = 0x5A;
constexpr quint8 kResetActivityLatches = 0xC3;
constexpr quint8 kConfirmation = 0xAA;
constexpr quint8 kPioLogicState = 0x88;
// From 0088h to the page's end at 008Fh, then the check word.
constexpr int kRegisterBytes = 8;
constexpr int kHeaderBytes = 3; // the command and its address, echoed

enum class Attempt { Read, Failed, Silent, BusFailed };

Attempt readOnce(Station& station, const QString& romId, Ds2408State& state,
                 MessageSink* messages) {
    ByteRun run{ByteOperation::write(kReadPioRegisters), ByteOperation::write(kPioLogicState),
                ByteOperation::write(0x00)};
    for (int index = 0; index < kRegisterBytes + 2; ++index)
        run.append(ByteOperation::read());
    const std::optional<QByteArray> answers = addressedRun(station, romId, run, messages);
    if (!answers)
        return Attempt::BusFailed;
    if (isSilentRead(answers->mid(kHeaderBytes)))
        return Attempt::Silent;
    const std::span<const quint8> bytes(reinterpret_cast<const quint8*>(answers->constData()),
                                        size_t(answers->size()));
    const int end = kHeaderBytes + kRegisterBytes;
    // The check covers the command and its address as the device took them.
    if (!crc16Matches(bytes.first(end), bytes[end], bytes[end + 1]))
        return Attempt::Failed;
    state = {bytes[kHeaderBytes], bytes[kHeaderBytes + 1], bytes[kHeaderBytes + 2]};
    return Attempt::Read;
}

// One command whose single answer is the device's AAh, tried once more without it.
SwitchResult confirmedRun(Station& station, const QString& romId, const ByteRun& run) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<QByteArray> answers = addressedRun(station, romId, run);
        if (!answers)
            return SwitchResult::BusNotReady;
        if (static_cast<quint8>(answers->back()) == kConfirmation)
            return SwitchResult::Done;
    }
    return SwitchResult::NotTaken;
}

} // namespace

bool isDs2408(const QString& romId) {
    const std::optional<RomBytes> code = romCodeOf(romId);
    return code && (*code)[0] == kDs2408Family;
}

std::optional<Ds2408State> readDs2408(Station& station, const QString& romId, MessageSink* messages,
                                      bool* silent) {
    Ds2408State state;
    Attempt attempt = readOnce(station, romId, state, messages);
    // A bit lost on a long cable is seldom lost twice; a bus that failed is not asked again.
    if (attempt == Attempt::Failed)
        attempt = readOnce(station, romId, state, messages);
    if (silent)
        *silent = attempt == Attempt::Silent;
    if (attempt != Attempt::Read)
        return std::nullopt;
    return state;
}

Ds2408SwitchOutcome switchDs2408(Station& station, const QString& romId, int channel, bool on) {
    const std::optional<Ds2408State> before = readDs2408(station, romId);
    if (!before)
        return {station.link.answering() ? SwitchResult::Unreadable : SwitchResult::BusNotReady,
                std::nullopt};
    const quint8 bit = static_cast<quint8>(1u << channel);
    const quint8 wanted = on ? (before->latches & ~bit) : (before->latches | bit);
    const ByteRun run{ByteOperation::write(kChannelAccessWrite), ByteOperation::write(wanted),
                      ByteOperation::write(static_cast<quint8>(~wanted)), ByteOperation::read()};
    const SwitchResult written = confirmedRun(station, romId, run);
    if (written == SwitchResult::BusNotReady)
        return {written, std::nullopt};
    // Unconfirmed twice, the state read back is what the device holds now.
    const std::optional<Ds2408State> after = readDs2408(station, romId);
    const bool taken = written == SwitchResult::Done && after && after->latches == wanted;
    return {taken ? SwitchResult::Done : SwitchResult::NotTaken, after};
}

SwitchResult resetDs2408Activity(Station& station, const QString& romId) {
    return confirmedRun(station, romId,
                        {ByteOperation::write(kResetActivityLatches), ByteOperation::read()});
}

} // namespace quentaris
