#include "link/Ds2480bAdapter.h"

#include "link/BusCommands.h"
#include "link/Ds2480bCommands.h"
#include "link/PortExchange.h"
#include "link/SerialPort.h"

#include <algorithm>
#include <chrono>

namespace quentaris {

using namespace ds2480b;

namespace {

// Function commands after which a parasite-powered slave draws its current from the line.
constexpr quint8 kConvertT = 0x44;
constexpr quint8 kCopyScratchpad = 0x48;

struct ConfigurationStep {
    quint8 command;
    quint8 answer;
};

// Slew rate, write-1 low time and sample offset for a longer line, the strong pull-up until it is
// ended, then the baud rate read back: the device is there and in step.
const ConfigurationStep kConfiguration[] = {
    {writeParameter(kParameterPullDownSlewRate, kSlewRate137),
     writeParameter(kParameterPullDownSlewRate, kSlewRate137) & 0xFE},
    {writeParameter(kParameterWriteOneLowTime, kWriteOneLow10us),
     writeParameter(kParameterWriteOneLowTime, kWriteOneLow10us) & 0xFE},
    {writeParameter(kParameterSampleOffset, kSampleOffset8us),
     writeParameter(kParameterSampleOffset, kSampleOffset8us) & 0xFE},
    {writeParameter(kParameterStrongPullUpDuration, kPullUpInfinite),
     writeParameter(kParameterStrongPullUpDuration, kPullUpInfinite) & 0xFE},
    {readParameter(kParameterBaudRate), static_cast<quint8>(kBaud9600 << 1)},
};

// The letters a DS2480B can carry out. L is not among them: the line is held low only as long as
// a reset pulse.
constexpr quint8 kOperations[] = {bus::kEcho,        bus::kLineTest, bus::kResetPresence,
                                  bus::kStrongPower, bus::kWriteBit, bus::kReadBit,
                                  bus::kReadTwoBits, bus::kReadByte, bus::kWriteByte};

// What V reads back from a detected device: the strong pull-up's duration, which a master reset
// (unplugged and plugged in again) sets back to 524 ms. The baud rate would not tell: it reads
// 9600 either way.
constexpr ConfigurationStep kConfigurationKept = {readParameter(kParameterStrongPullUpDuration),
                                                  static_cast<quint8>(kPullUpInfinite << 1)};

// A byte's bits in the order they go on the bus, least significant first.
QList<bool> slotsOf(quint8 byte) {
    QList<bool> bits;
    for (int bit = 0; bit < 8; ++bit)
        bits << (((byte >> bit) & 1) != 0);
    return bits;
}

quint8 bitCommand(bool bit, bool pullUp) {
    return kSingleBit | (bit ? kBitOne : 0) | (pullUp ? kBitStrongPullUp : 0);
}

} // namespace

qint32 Ds2480bAdapter::baudRate() const {
    return kBaudRate;
}

void Ds2480bAdapter::portOpened() {
    detected_ = false;
}

LinkAnswer Ds2480bAdapter::carryOut(PortExchange& line, quint8 command, quint8 parameter) {
    // Refused before a byte goes out, a detection included: the device stays as it was.
    if (std::ranges::find(kOperations, command) == std::end(kOperations))
        return LinkAnswer::failed(LinkError::Unsupported);
    if (const std::optional<LinkError> error = line.drain())
        return LinkAnswer::failed(*error);
    const LinkAnswer answer = operate(line, command, parameter);
    // Silent or out of step: the next operation starts with a master reset. A wrong echo came
    // in step.
    if (!answer.ok() && answer.error() != LinkError::WrongEcho)
        detected_ = false;
    return answer;
}

LinkAnswer Ds2480bAdapter::operate(PortExchange& line, quint8 command, quint8 parameter) {
    if (command == bus::kEcho)
        return echo(line);
    if (!detected_) {
        const LinkAnswer detection = detect(line);
        if (!detection.is(bus::kEchoAnswer))
            return detection.ok() ? LinkAnswer::failed(LinkError::Unexpected) : detection;
    }
    switch (command) {
    case bus::kLineTest: {
        const LinkAnswer result = reset(line);
        if (!result.ok())
            return result;
        return LinkAnswer::answered(result.is(kResetShorted) ? 0 : bus::kLineFree);
    }
    case bus::kResetPresence: {
        const LinkAnswer result = reset(line);
        if (!result.ok())
            return result;
        const bool presence = result.is(kResetPresence) || result.is(kResetAlarmingPresence);
        return LinkAnswer::answered(presence ? bus::kPresence : 1);
    }
    case bus::kStrongPower:
        return strongPullUp(line);
    case bus::kWriteBit:
        return timeSlots(line, {(parameter & 1) != 0}, false);
    case bus::kReadBit:
        return timeSlots(line, {true}, false);
    case bus::kReadTwoBits:
        return timeSlots(line, {true, true}, false);
    case bus::kReadByte:
        return dataByte(line, 0xFF);
    case bus::kWriteByte:
        return writeByte(line, parameter);
    }
    Q_UNREACHABLE();
}

LinkAnswer Ds2480bAdapter::detect(PortExchange& line) {
    detected_ = false;
    dataMode_ = false;
    pullUp_ = false;
    // A pseudo-terminal drops the break; the timing byte then starts the device afresh.
    line.port().sendBreak();
    if (const std::optional<LinkError> error = line.send(QByteArray(1, char(kReset))))
        return LinkAnswer::failed(*error);
    line.wait(kCalibrationTime);
    if (const std::optional<LinkError> error = line.drain())
        return LinkAnswer::failed(*error);

    QByteArray commands;
    for (const ConfigurationStep& step : kConfiguration)
        commands += static_cast<char>(step.command);
    if (const std::optional<LinkError> error = line.send(commands))
        return LinkAnswer::failed(*error);
    const PortExchange::Received answers = line.receive(commands.size());
    if (answers.error)
        return LinkAnswer::failed(*answers.error);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const quint8 answer = static_cast<quint8>(answers.bytes.at(i));
        if (answer != kConfiguration[i].answer)
            return LinkAnswer::answered(answer);
    }
    detected_ = true;
    return LinkAnswer::answered(bus::kEchoAnswer);
}

LinkAnswer Ds2480bAdapter::echo(PortExchange& line) {
    if (detected_) {
        std::optional<LinkError> error = endPullUp(line);
        if (!error)
            error = line.send(toCommandMode() + char(kConfigurationKept.command));
        const PortExchange::Received answer = error ? PortExchange::Received{} : line.receive(1);
        if (!error && !answer.error && quint8(answer.bytes.at(0)) == kConfigurationKept.answer)
            return LinkAnswer::answered(bus::kEchoAnswer);
        // Unplugged and plugged in again, or out of step: a master reset tells.
        if (answer.error == LinkError::Ending)
            return LinkAnswer::failed(LinkError::Ending);
    }
    return detect(line);
}

LinkAnswer Ds2480bAdapter::reset(PortExchange& line) {
    if (const std::optional<LinkError> error = endPullUp(line))
        return LinkAnswer::failed(*error);
    if (const std::optional<LinkError> error = line.send(toCommandMode() + char(kReset)))
        return LinkAnswer::failed(*error);
    const PortExchange::Received answer = line.receive(1);
    if (answer.error)
        return LinkAnswer::failed(*answer.error);
    const quint8 response = static_cast<quint8>(answer.bytes.at(0));
    if ((response & kResetResponseMask) != kResetResponse)
        return LinkAnswer::failed(LinkError::Unexpected);
    return LinkAnswer::answered(response & kResetResultMask);
}

LinkAnswer Ds2480bAdapter::timeSlots(PortExchange& line, const QList<bool>& bits,
                                     bool pullUpAfter) {
    if (const std::optional<LinkError> error = endPullUp(line))
        return LinkAnswer::failed(*error);
    QByteArray commands;
    for (qsizetype i = 0; i < bits.size(); ++i)
        commands += static_cast<char>(bitCommand(bits[i], pullUpAfter && i == bits.size() - 1));
    if (const std::optional<LinkError> error = line.send(toCommandMode() + commands))
        return LinkAnswer::failed(*error);
    pullUp_ = pullUpAfter;
    const PortExchange::Received answers = line.receive(commands.size());
    if (answers.error)
        return LinkAnswer::failed(*answers.error);
    quint8 levels = 0;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const quint8 response = static_cast<quint8>(answers.bytes.at(i));
        if ((response & kBitResponseMask) != (quint8(commands.at(i)) & kBitResponseMask))
            return LinkAnswer::failed(LinkError::Unexpected);
        if ((response & kBitReadMask) == kBitReadMask)
            levels |= static_cast<quint8>(1u << i);
    }
    return LinkAnswer::answered(levels);
}

LinkAnswer Ds2480bAdapter::dataByte(PortExchange& line, quint8 byte) {
    if (const std::optional<LinkError> error = endPullUp(line))
        return LinkAnswer::failed(*error);
    QByteArray bytes;
    if (!dataMode_)
        bytes += static_cast<char>(kDataMode);
    bytes += static_cast<char>(byte);
    // Sent once, it would switch back to command mode.
    if (byte == kCommandMode)
        bytes += static_cast<char>(byte);
    if (const std::optional<LinkError> error = line.send(bytes))
        return LinkAnswer::failed(*error);
    dataMode_ = true;
    const PortExchange::Received answer = line.receive(1);
    if (answer.error)
        return LinkAnswer::failed(*answer.error);
    // The byte the line carried: what a slave sent for a read, the echo for a write.
    return LinkAnswer::answered(static_cast<quint8>(answer.bytes.at(0)));
}

LinkAnswer Ds2480bAdapter::writeByte(PortExchange& line, quint8 byte) {
    const LinkAnswer echo = byte == kConvertT || byte == kCopyScratchpad
                                ? timeSlots(line, slotsOf(byte), true)
                                : dataByte(line, byte);
    // The line read back otherwise: a slave pulled it low where a 1 went out, or it is held low.
    if (echo.ok() && echo.byte() != byte)
        return LinkAnswer::failed(LinkError::WrongEcho);
    return echo;
}

LinkAnswer Ds2480bAdapter::strongPullUp(PortExchange& line) {
    if (pullUp_)
        return LinkAnswer::answered(bus::kStrongPowerAnswer);
    if (const std::optional<LinkError> error =
            line.send(toCommandMode() + char(kPulseStrongPullUp)))
        return LinkAnswer::failed(*error);
    pullUp_ = true;
    return LinkAnswer::answered(bus::kStrongPowerAnswer);
}

std::optional<LinkError> Ds2480bAdapter::endPullUp(PortExchange& line) {
    if (!pullUp_)
        return std::nullopt;
    pullUp_ = false;
    // The pull-up is a command-mode state; the pulse's response byte tells it ended.
    if (const std::optional<LinkError> error = line.send(QByteArray(1, char(kPulseTermination))))
        return error;
    const PortExchange::Received answer = line.receive(1);
    if (answer.error)
        return answer.error;
    if ((quint8(answer.bytes.at(0)) & kPulseResponseSure) != kPulseResponseSure)
        return LinkError::Unexpected;
    return std::nullopt;
}

QByteArray Ds2480bAdapter::toCommandMode() {
    if (!dataMode_)
        return {};
    dataMode_ = false;
    return QByteArray(1, static_cast<char>(kCommandMode));
}

} // namespace quentaris
