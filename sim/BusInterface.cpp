#include "sim/BusInterface.h"

#include "link/CommandLink.h"

namespace quentaris::sim {

namespace {

constexpr quint8 kFrameStart = '*';
constexpr quint8 kUnknownAnswer = '?';
constexpr quint8 kPresence = 0;
constexpr quint8 kNoPresence = 1;

class FramePacing final : public LinePacing {
public:
    std::optional<TimePoint> answerDue(TimePoint arrived, const QByteArray& answer,
                                       std::optional<TimePoint> lineBusyUntil) override {
        // On the wire, a frame's time runs from its first byte.
        if (!frameStart_)
            frameStart_ = arrived;
        if (answer.isEmpty())
            return std::nullopt;
        TimePoint start = *std::exchange(frameStart_, std::nullopt);
        if (lineBusyUntil)
            start = std::max(start, *lineBusyUntil);
        return start + CommandLink::kWireTime;
    }

private:
    std::optional<TimePoint> frameStart_;
};

} // namespace

std::unique_ptr<LinePacing> BusInterface::pacing() {
    return std::make_unique<FramePacing>();
}

QByteArray BusInterface::receive(const QByteArray& bytes) {
    QByteArray answers;
    for (const char c : bytes) {
        const auto byte = static_cast<quint8>(c);
        switch (expecting_) {
        case Expecting::FrameStart:
            if (byte == kFrameStart)
                expecting_ = Expecting::Command;
            break;
        case Expecting::Command:
            command_ = byte;
            expecting_ = Expecting::Parameter;
            break;
        case Expecting::Parameter:
            expecting_ = Expecting::FrameStart;
            answers += execute(Frame{command_, byte});
            break;
        }
    }
    return answers;
}

QByteArray BusInterface::commandLetters() const {
    QByteArray letters;
    for (const Frame& frame : frames_)
        letters += static_cast<char>(frame.command);
    return letters;
}

QByteArray BusInterface::execute(const Frame& frame) {
    frames_.append(frame);
    if (onFrame)
        onFrame(frame);
    // A silent device is dead: it neither answers nor drives the bus.
    if (silent_)
        return {};
    QByteArray answer(1, static_cast<char>(carryOut(frame)));
    // Between frames the interface drives the line high itself, so a parasite-powered slave
    // has its power after every frame, not only after S.
    if (!shorted_ && !noPresence_)
        bus_.strongPullUp();
    if (extraByte_)
        answer += static_cast<char>(kExtraByte);
    return answer;
}

quint8 BusInterface::carryOut(const Frame& frame) {
    switch (frame.command) {
    case 'V':
        return 'V';
    case 'T':
        return shorted_ ? 0 : 1;
    case 'P':
        // A shorted line looks like one long presence pulse.
        if (shorted_)
            return kPresence;
        if (noPresence_)
            return kNoPresence;
        return bus_.reset() ? kPresence : kNoPresence;
    case 'L':
        // Held low for longer than a reset pulse, the slaves reset.
        if (!shorted_ && !noPresence_)
            bus_.reset();
        return 'L';
    case 'S':
        return 'S';
    case 'I':
        lineSlot((frame.parameter & 1) != 0);
        return frame.parameter & 1;
    case 'D':
        return lineSlot(true) ? 1 : 0;
    case 'Z': {
        const bool first = lineSlot(true);
        const bool second = lineSlot(true);
        return static_cast<quint8>((first ? 1 : 0) | (second ? 2 : 0));
    }
    case 'R': {
        quint8 byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (lineSlot(true))
                byte |= static_cast<quint8>(1u << bit);
        }
        return byte;
    }
    case 'W':
        for (int bit = 0; bit < 8; ++bit)
            lineSlot(((frame.parameter >> bit) & 1) != 0);
        return frame.parameter;
    default:
        return kUnknownAnswer;
    }
}

} // namespace quentaris::sim
