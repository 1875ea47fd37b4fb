#include "sim/Ds2480b.h"

#include "link/Ds2480bCommands.h"
#include "sim/Ds2480bTiming.h"

namespace quentaris::sim {

namespace {

using namespace quentaris::ds2480b;

constexpr quint8 kCommandBit = 0x80;
constexpr quint8 kFunctionMask = 0x60;
constexpr quint8 kFunctionSingleBit = 0x00;
constexpr quint8 kFunctionSearch = 0x20;
constexpr quint8 kFunctionReset = 0x40;
constexpr quint8 kFunctionPulse = 0x60;
// Speed bits 11 of the pulse function mean a pulse; the other codes switch modes.
constexpr quint8 kSpeedMask = 0x0C;
constexpr quint8 kPulseSpeed = 0x0C;
constexpr quint8 kSearchOnBit = 0x10;
constexpr quint8 kArmBit = 0x02;

// Power-on values: strong pull-up 524 ms, programming pulse 512 µs, the rest code 0.
constexpr std::array<quint8, 8> kPowerOnParameters = {0, 0, 4, 4, 0, 0, 0, kBaud9600};

class Ds2480bPacing final : public LinePacing {
public:
    explicit Ds2480bPacing(Ds2480b& device) : device_(device) {}

    std::optional<TimePoint> answerDue(TimePoint arrived, const QByteArray& answer,
                                       std::optional<TimePoint> lineBusyUntil) override {
        // A UART takes the next byte in while the previous one is carried out. The rate command
        // comes in at the old rate and is answered at the new one.
        inFree_ = std::max(arrived, inFree_) + ds2480bWire::byteTime(device_.lastReceiveRate());
        busFree_ = std::max(inFree_, busFree_) + device_.lastBusTime();
        if (answer.isEmpty())
            return std::nullopt;
        outFree_ = std::max({busFree_, outFree_, lineBusyUntil.value_or(busFree_)}) +
                   answer.size() * ds2480bWire::byteTime(device_.baudRate());
        return outFree_;
    }

private:
    Ds2480b& device_;
    TimePoint inFree_;
    TimePoint busFree_;
    TimePoint outFree_;
};

} // namespace

Ds2480b::Ds2480b() {
    masterReset();
}

qint32 Ds2480b::baudRate() const {
    return baudRateOfValue(parameters_[kParameterBaudRate]);
}

void Ds2480b::masterReset() {
    mode_ = Mode::Command;
    calibrated_ = false;
    escape_ = false;
    searchAccelerator_ = false;
    searchBit_ = 0;
    pullUpArmed_ = false;
    heldPulse_.reset();
    parameters_ = kPowerOnParameters;
}

std::unique_ptr<LinePacing> Ds2480b::pacing() {
    return std::make_unique<Ds2480bPacing>(*this);
}

QByteArray Ds2480b::receive(const QByteArray& bytes) {
    QByteArray answers;
    busTime_ = std::chrono::nanoseconds{0};
    receiveRate_ = baudRate();
    for (const char c : bytes) {
        const auto byte = static_cast<quint8>(c);
        // The timing byte only calibrates the baud rate generator.
        if (!std::exchange(calibrated_, true))
            continue;
        ++transactions_;
        // A silent device is dead: it neither answers nor drives the bus.
        if (silent_)
            continue;
        QByteArray answer;
        if (mode_ == Mode::Command) {
            answer = command(byte);
        } else if (std::exchange(escape_, false)) {
            // E3h twice is one E3h on the bus; anything else after one E3h is a command.
            if (byte == kCommandMode) {
                answer = dataByte(byte);
            } else {
                mode_ = Mode::Command;
                answer = command(byte);
            }
        } else if (byte == kCommandMode) {
            escape_ = true;
        } else {
            answer = dataByte(byte);
        }
        if (!answer.isEmpty() && extraByte_)
            answer += static_cast<char>(kExtraByte);
        answers += answer;
    }
    return answers;
}

QByteArray Ds2480b::command(quint8 byte) {
    if (byte == kDataMode) {
        mode_ = Mode::Data;
        return {};
    }
    if (byte == kPulseTermination) {
        if (!heldPulse_)
            return {};
        return QByteArray(1, static_cast<char>(*std::exchange(heldPulse_, std::nullopt)));
    }
    // Every command has bit 0 set.
    if ((byte & 1) == 0)
        return {};
    if ((byte & kCommandBit) == 0) {
        const quint8 code = (byte >> 4) & 7;
        // Code 000 reads the parameter named in place of the value.
        if (code == 0)
            return QByteArray(1, static_cast<char>(parameters_[(byte >> 1) & 7] << 1));
        parameters_[code] = (byte >> 1) & 7;
        return QByteArray(1, static_cast<char>(byte & 0xFE));
    }
    switch (byte & kFunctionMask) {
    case kFunctionSingleBit: {
        const bool level = slot((byte & kBitOne) != 0);
        QByteArray answer(1, static_cast<char>((byte & kBitResponseMask) | (level ? 3 : 0)));
        if (byte & kBitStrongPullUp)
            answer += pullUp(kPulseResponse);
        return answer;
    }
    case kFunctionSearch:
        searchAccelerator_ = (byte & kSearchOnBit) != 0;
        searchBit_ = 0;
        return {};
    case kFunctionReset:
        return QByteArray(1, static_cast<char>(reset()));
    case kFunctionPulse:
        // E1h, E3h and the other speed codes of this function are mode switches, not pulses.
        if ((byte & kSpeedMask) != kPulseSpeed)
            return {};
        pullUpArmed_ = (byte & kArmBit) != 0;
        return pullUp(byte & kPulseResponseMask);
    }
    return {};
}

QByteArray Ds2480b::dataByte(quint8 byte) {
    if (searchAccelerator_)
        return searchByte(byte);
    quint8 read = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (slot(((byte >> bit) & 1) != 0))
            read |= static_cast<quint8>(1u << bit);
    }
    // In data mode the pulse that follows an armed byte sends no response of its own.
    if (pullUpArmed_)
        pullUp(kPulseResponse);
    return QByteArray(1, static_cast<char>(read));
}

QByteArray Ds2480b::searchByte(quint8 byte) {
    quint8 result = 0;
    for (int pair = 0; pair < 4; ++pair) {
        const bool bit = slot(true);
        const bool complement = slot(true);
        bool discrepancy = false;
        bool direction = bit;
        if (bit == complement) {
            // Both 0: slaves disagree, the host's choice decides. Both 1: nobody answered.
            discrepancy = true;
            direction = bit || ((byte >> (2 * pair + 1)) & 1) != 0;
        }
        slot(direction);
        result |= static_cast<quint8>((discrepancy ? 1u : 0u) << (2 * pair));
        result |= static_cast<quint8>((direction ? 1u : 0u) << (2 * pair + 1));
    }
    searchBit_ = (searchBit_ + 4) % 64;
    return QByteArray(1, static_cast<char>(result));
}

quint8 Ds2480b::reset() {
    busTime_ += ds2480bWire::kResetTime;
    searchBit_ = 0;
    quint8 result = kResetNoPresence;
    if (shorted_)
        result = kResetShorted;
    else if (!noPresence_ && bus_.reset())
        result = kResetPresence;
    return kResetResponse | kChipRevision | result;
}

QByteArray Ds2480b::pullUp(quint8 response) {
    if (!shorted_ && !noPresence_)
        bus_.strongPullUp();
    const auto duration =
        ds2480bWire::strongPullUpTime(parameters_[kParameterStrongPullUpDuration]);
    if (!duration) {
        heldPulse_ = response;
        return {};
    }
    busTime_ += *duration;
    return QByteArray(1, static_cast<char>(response));
}

bool Ds2480b::slot(bool bit) {
    busTime_ += ds2480bWire::kSlotTime;
    return lineSlot(bit);
}

} // namespace quentaris::sim
