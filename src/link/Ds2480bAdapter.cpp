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
// (unplugged and plugged in again) sets back to 524 ms. The baud rate would not tell on a line
// that stays at 9600.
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

bool needsPullUp(quint8 byte) {
    return byte == kConvertT || byte == kCopyScratchpad;
}

// A byte for data mode: E3h goes twice, once it would switch to command mode.
QByteArray dataByte(quint8 byte) {
    return QByteArray(byte == kCommandMode ? 2 : 1, static_cast<char>(byte));
}

// The search accelerator's 16 bytes for a pass: the directions in the odd bits, the even bits 0,
// so that no byte is a mode switch.
QByteArray searchRequest(const SearchDirections& directions) {
    QByteArray bytes(kSearchBytes, 0);
    for (int bit = 0; bit < kRomBits; ++bit) {
        if (directions[bit])
            bytes[bit / 4] = static_cast<char>(bytes[bit / 4] | (2 << (2 * (bit % 4))));
    }
    return bytes;
}

} // namespace

Ds2480bAdapter::Ds2480bAdapter(qint32 fastestRate) : fastestRate_(fastestRate) {}

qint32 Ds2480bAdapter::baudRate() const {
    return kBaudRate;
}

void Ds2480bAdapter::portOpened() {
    detected_ = false;
    slowLine_ = false;
}

template <typename Outcome, typename Operation>
Outcome Ds2480bAdapter::detectedThen(PortExchange& line, bool detection, Operation operation) {
    if (const std::optional<LinkError> error = line.drain())
        return Outcome::failed(*error);
    if (detection && !detected_) {
        const LinkAnswer detected = detect(line);
        if (!detected.is(bus::kEchoAnswer))
            return Outcome::failed(detected.ok() ? LinkError::Unexpected : detected.error());
    }
    const Outcome outcome = operation();
    // Silent or out of step: the next operation starts with a master reset. A wrong echo came
    // in step.
    if (!outcome.ok() && outcome.error() != LinkError::WrongEcho)
        detected_ = false;
    return outcome;
}

LinkAnswer Ds2480bAdapter::carryOut(PortExchange& line, quint8 command, quint8 parameter) {
    // Refused before a byte goes out, a detection included: the device stays as it was.
    if (std::ranges::find(kOperations, command) == std::end(kOperations))
        return LinkAnswer::failed(LinkError::Unsupported);
    return detectedThen<LinkAnswer>(line, command != bus::kEcho,
                                    [&] { return operate(line, command, parameter); });
}

LinkBytes Ds2480bAdapter::carryOutBytes(PortExchange& line, const ByteRun& run) {
    return detectedThen<LinkBytes>(line, true, [&]() -> LinkBytes {
        // CONVERT T or COPY SCRATCHPAD at the end: slots with the pull-up after them. Anywhere
        // else such a byte is followed by more and nobody draws power after it.
        const bool pullUpLast =
            !run.isEmpty() && run.last().isWrite() && needsPullUp(run.last().parameter);
        const ByteRun data = pullUpLast ? run.first(run.size() - 1) : run;
        const LinkBytes answers = data.isEmpty() ? LinkBytes::answered({}) : dataBytes(line, data);
        if (!answers.ok() || !pullUpLast)
            return answers;
        const LinkAnswer last = writeByte(line, run.last().parameter);
        if (!last.ok())
            return LinkBytes::failed(last.error());
        return LinkBytes::answered(answers.value() + static_cast<char>(last.byte()));
    });
}

LinkSearchPass Ds2480bAdapter::searchPass(PortExchange& line, quint8 command,
                                          const SearchDirections& directions) {
    return detectedThen<LinkSearchPass>(line, true,
                                        [&] { return acceleratedPass(line, command, directions); });
}

LinkAnswer Ds2480bAdapter::operate(PortExchange& line, quint8 command, quint8 parameter) {
    switch (command) {
    case bus::kEcho:
        return echo(line);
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
    case bus::kReadByte: {
        const LinkBytes read = dataBytes(line, {ByteOperation::read()});
        return read.ok() ? LinkAnswer::answered(static_cast<quint8>(read.value().at(0)))
                         : LinkAnswer::failed(read.error());
    }
    case bus::kWriteByte:
        return writeByte(line, parameter);
    }
    Q_UNREACHABLE();
}

LinkAnswer Ds2480bAdapter::detect(PortExchange& line) {
    const LinkAnswer configured = startAfresh(line);
    if (!configured.is(bus::kEchoAnswer) || fastestRate_ == kBaudRate || slowLine_)
        return configured;
    const LinkOutcome<bool> faster = speedUp(line);
    if (!faster.ok()) {
        detected_ = false;
        return LinkAnswer::failed(faster.error());
    }
    if (faster.value())
        return configured;
    // The line did not carry it (some USB-serial adapters cannot): back to where it worked.
    slowLine_ = true;
    return startAfresh(line);
}

LinkAnswer Ds2480bAdapter::startAfresh(PortExchange& line) {
    detected_ = false;
    dataMode_ = false;
    pullUp_ = false;
    if (!line.port().setBaudRate(kBaudRate))
        return LinkAnswer::failed(LinkError::WriteFailed);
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

LinkOutcome<bool> Ds2480bAdapter::speedUp(PortExchange& line) {
    const quint8 value = valueOfBaudRate(fastestRate_).value_or(kBaud9600);
    const quint8 rateCommand = writeParameter(kParameterBaudRate, value);
    if (const std::optional<LinkError> error = line.send(QByteArray(1, char(rateCommand))))
        return LinkOutcome<bool>::failed(*error);
    line.wait(kRateSwitchTime);
    if (!line.port().setBaudRate(fastestRate_))
        return LinkOutcome<bool>::answered(false);
    // The response to the rate command is no proof: it may come at either rate, or garbled.
    if (const std::optional<LinkError> error = line.drain())
        return LinkOutcome<bool>::failed(*error);
    if (const std::optional<LinkError> error =
            line.send(QByteArray(1, char(readParameter(kParameterBaudRate)))))
        return LinkOutcome<bool>::failed(*error);
    PortExchange::Received answer = line.receive(1);
    // Still on its way when the port switched: the rate command's own response.
    if (!answer.error && quint8(answer.bytes.at(0)) == (rateCommand & 0xFE))
        answer = line.receive(1);
    if (answer.error == LinkError::Ending)
        return LinkOutcome<bool>::failed(LinkError::Ending);
    return LinkOutcome<bool>::answered(!answer.error &&
                                       quint8(answer.bytes.at(0)) == quint8(value << 1));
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

LinkBytes Ds2480bAdapter::dataBytes(PortExchange& line, const ByteRun& run) {
    if (const std::optional<LinkError> error = endPullUp(line))
        return LinkBytes::failed(*error);
    QByteArray bytes = toDataMode();
    for (const ByteOperation& operation : run)
        bytes += dataByte(operation.isWrite() ? operation.parameter : 0xFF);
    if (const std::optional<LinkError> error = line.send(bytes))
        return LinkBytes::failed(*error);
    const PortExchange::Received answers = line.receive(run.size());
    if (answers.error)
        return LinkBytes::failed(*answers.error);
    // What the line carried: what a slave sent for a read, the echo for a write, which must be
    // the byte written.
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (run[i].isWrite() && quint8(answers.bytes.at(i)) != run[i].parameter)
            return LinkBytes::failed(LinkError::WrongEcho);
    }
    return LinkBytes::answered(answers.bytes);
}

LinkAnswer Ds2480bAdapter::writeByte(PortExchange& line, quint8 byte) {
    if (!needsPullUp(byte)) {
        const LinkBytes echo = dataBytes(line, {ByteOperation::write(byte)});
        return echo.ok() ? LinkAnswer::answered(byte) : LinkAnswer::failed(echo.error());
    }
    const LinkAnswer levels = timeSlots(line, slotsOf(byte), true);
    // A slave pulled the line low where a 1 went out, or it is held low.
    if (levels.ok() && levels.byte() != byte)
        return LinkAnswer::failed(LinkError::WrongEcho);
    return levels;
}

LinkSearchPass Ds2480bAdapter::acceleratedPass(PortExchange& line, quint8 command,
                                               const SearchDirections& directions) {
    if (const std::optional<LinkError> error = endPullUp(line))
        return LinkSearchPass::failed(*error);
    // Reset, the search command in data mode, the accelerator on for one pass and off again: one
    // exchange, answered by the reset, the command's echo and the pass.
    QByteArray request = toCommandMode();
    request += static_cast<char>(kReset);
    request += static_cast<char>(kDataMode) + dataByte(command);
    request += static_cast<char>(kCommandMode);
    request += static_cast<char>(kSearchAcceleratorOn);
    request += static_cast<char>(kDataMode) + searchRequest(directions);
    request += static_cast<char>(kCommandMode);
    request += static_cast<char>(kSearchAcceleratorOff);
    if (const std::optional<LinkError> error = line.send(request))
        return LinkSearchPass::failed(*error);
    const PortExchange::Received answers = line.receive(2 + kSearchBytes);
    if (answers.error)
        return LinkSearchPass::failed(*answers.error);

    const quint8 response = static_cast<quint8>(answers.bytes.at(0));
    if ((response & kResetResponseMask) != kResetResponse)
        return LinkSearchPass::failed(LinkError::Unexpected);
    SearchPass pass;
    const quint8 result = response & kResetResultMask;
    pass.presence = result == kResetPresence || result == kResetAlarmingPresence;
    if (!pass.presence)
        return LinkSearchPass::answered(pass);
    if (quint8(answers.bytes.at(1)) != command)
        return LinkSearchPass::failed(LinkError::WrongEcho);
    for (int bit = 0; bit < kRomBits; ++bit) {
        const quint8 pair = quint8(answers.bytes.at(2 + bit / 4)) >> (2 * (bit % 4));
        pass.discrepancy[bit] = (pair & 1) != 0;
        pass.taken[bit] = (pair & 2) != 0;
    }
    return LinkSearchPass::answered(pass);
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

QByteArray Ds2480bAdapter::toDataMode() {
    if (dataMode_)
        return {};
    dataMode_ = true;
    return QByteArray(1, static_cast<char>(kDataMode));
}

} // namespace quentaris
