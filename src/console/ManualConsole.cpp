#include "console/ManualConsole.h"

#include "hex/HexText.h"
#include "hex/NumberText.h"
#include "registry/Station.h"
#include "registry/Windows1252.h"
#include "rom/RomCommands.h"
#include "rom/RomIdText.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadCheck.h"

#include <QLocale>

namespace quentaris {

namespace {

struct TestButton {
    quint8 command;
    // The answer that shows green "OK"; none where the answer 0 or 1 shows as its digit.
    std::optional<quint8> okAnswer;
};

TestButton testButton(ConsoleTest test) {
    switch (test) {
    case ConsoleTest::Echo:
        return {bus::kEcho, bus::kEchoAnswer};
    case ConsoleTest::PinTest:
        return {bus::kLineTest, std::nullopt};
    case ConsoleTest::PinLow:
        return {bus::kPullLow, bus::kPullLowAnswer};
    case ConsoleTest::PinMaxPower:
        return {bus::kStrongPower, bus::kStrongPowerAnswer};
    case ConsoleTest::ResetPresence:
        return {bus::kResetPresence, bus::kPresence};
    }
    Q_UNREACHABLE();
}

const ConsoleResult kFailed{kNoAnswerText, ResultColour::Red};
// The interface in use cannot do this at all; it was not asked.
const ConsoleResult kNotPossible{QStringLiteral("nicht möglich"), ResultColour::Red};

ConsoleResult checkResult(bool passes) {
    return passes ? ConsoleResult{QStringLiteral("CRC ok"), ResultColour::Green}
                  : ConsoleResult{QStringLiteral("CRC ?"), ResultColour::Red};
}

constexpr int kDottedLengths = 64;

// Puts the newest bits in front of the bit log, then a dot in front of that when the log's
// length, dots included, has reached a multiple of 8 up to 64.
QString grownBitLog(const QString& log, const QString& bits) {
    const QString grown = bits + log;
    if (grown.size() > 0 && grown.size() % 8 == 0 && grown.size() <= kDottedLengths)
        return u'.' + grown;
    return grown;
}

} // namespace

ConsoleResult ManualConsole::runTest(ConsoleTest test) {
    const TestButton button = testButton(test);
    const LinkAnswer answer = station_.link.SEND_COMMAND(button.command, 0);
    if (!answer.ok())
        return answer.error() == LinkError::Unsupported ? kNotPossible : kFailed;
    if (button.okAnswer)
        return answer.is(*button.okAnswer)
                   ? ConsoleResult{QStringLiteral("OK"), ResultColour::Green}
                   : kFailed;
    if (answer.byte() <= 1)
        return {QString::number(answer.byte()), ResultColour::Green};
    return kFailed;
}

void ManualConsole::send(const ConsoleCommandButton& button) {
    station_.link.SEND_COMMAND(button.command, button.parameter);
}

QString ManualConsole::readRomId() {
    return READ_ROM_ID(station_);
}

QString ManualConsole::readScratchpad() {
    return READ_SCRATCHPAD_ANY(station_);
}

ConsoleResult ManualConsole::romIdCheck(const QString& romId) {
    return checkResult(romIdPassesCheck(romId));
}

ConsoleResult ManualConsole::scratchpadCheck(const QString& scratchpad) {
    return checkResult(scratchpadPassesCheck(scratchpad));
}

bool ManualConsole::readOneBit(BitTexts& texts) {
    const LinkAnswer answer = station_.link.SEND_COMMAND(bus::kReadBit, 0);
    if (!answer.ok()) {
        texts.bitRead = kNoAnswerText;
        return false;
    }
    texts.bitRead = QString::number(answer.byte());
    texts.log = grownBitLog(texts.log, texts.bitRead);
    return true;
}

bool ManualConsole::readTwoBits(BitTexts& texts) {
    const LinkAnswer answer = station_.link.SEND_COMMAND(bus::kReadTwoBits, 0);
    if (!answer.ok()) {
        texts.bitRead = kNoAnswerText;
        return false;
    }
    if (answer.byte() <= 3) {
        const bool first = answer.byte() & bus::kSlotsFirstBit;
        const bool second = answer.byte() & bus::kSlotsSecondBit;
        texts.bitRead = QString::number(int(second)) + QString::number(int(first));
    }
    texts.log = grownBitLog(texts.log, texts.bitRead);
    return true;
}

std::optional<ManualConsole::ByteTexts> ManualConsole::readByte() {
    const LinkAnswer answer = station_.link.SEND_COMMAND(bus::kReadByte, 0);
    if (!answer.ok())
        return std::nullopt;
    return ByteTexts{BYTE_TO_HEX(answer.byte()), QString::number(answer.byte())};
}

bool ManualConsole::writeByte(const QString& entry) {
    const std::optional<quint8> byte = HEX_TO_BYTE(entry);
    if (!byte)
        return false;
    station_.link.SEND_COMMAND(bus::kWriteByte, *byte);
    return true;
}

ByteCount ManualConsole::parseByteCount(const QString& text) {
    // Adding 0 turns a negative zero into 0, which is how it is written back.
    const double value = leadingNumber(text) + 0.0;
    return {QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest), roundToInt16(value)};
}

void ManualConsole::readBytes(int count, const std::function<void(const QString&)>& addLine) {
    for (int index = 0; index < count; ++index) {
        const LinkAnswer answer = station_.link.SEND_COMMAND(bus::kReadByte, 0);
        if (!answer.ok())
            return;
        addLine(byteReadLine(index, answer.byte()));
    }
}

QString byteReadLine(int index, quint8 byte) {
    return QString::number(index) + u' ' + BYTE_TO_HEX(byte) + u' ' + QString::number(byte) + u' ' +
           fromWindows1252(QByteArray(1, static_cast<char>(byte)));
}

} // namespace quentaris
