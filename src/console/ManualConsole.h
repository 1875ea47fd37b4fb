#pragma once

#include "link/BusCommands.h"
#include "rom/OneWireCommands.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>

namespace quentaris {

struct Station;

// How a result box of the console shows its answer: bright green or bright red.
enum class ResultColour { Green, Red };

// What a result box shows, in red, when its command got no answer (silence included) or a
// wrong one.
inline const QString kNoAnswerText = QStringLiteral("?");

struct ConsoleResult {
    QString text;
    ResultColour colour;
    friend bool operator==(const ConsoleResult&, const ConsoleResult&) = default;
};

// The console's buttons with a result box; each sends one command and judges its answer.
enum class ConsoleTest {
    Echo,          // "RS232": V answers V
    PinTest,       // "PIN-TEST": T answers 0 or 1, shown as the digit
    PinLow,        // "PIN auf LOW": L answers L
    PinMaxPower,   // "PIN max POWER": S answers S
    ResetPresence, // "Reset Presence": P answers 0
};

// A console button that sends one command and does not look at the answer.
struct ConsoleCommandButton {
    const char* objectName;
    quint8 command;
    quint8 parameter;
};

// The ROM and function command buttons and the bit writes. Each puts exactly one command on
// the bus, with no reset and no bus check before it. ("COPPY SCRATCHPAD", "read POWER Supply",
// "Recall E" and "-" have no action.)
inline constexpr std::array<ConsoleCommandButton, 12> kConsoleCommandButtons{{
    {"Command6", bus::kResetPresence, 0},
    {"Command5", bus::kWriteByte, onewire::kSkipRom},
    {"Command1", bus::kWriteByte, onewire::kReadRom},
    {"Command2", bus::kWriteByte, onewire::kMatchRom},
    {"Command3", bus::kWriteByte, onewire::kSearchRom},
    {"Command4", bus::kWriteByte, onewire::kAlarmSearch},
    {"Command7", bus::kWriteByte, onewire::kConvertT},
    {"Command11", bus::kWriteByte, onewire::kReadScratchpad},
    {"Command12", bus::kWriteByte, onewire::kWriteScratchpad},
    {"Command14", bus::kWriteByte, onewire::kWritePrivateData},
    {"Command_0_BIT_WRITE", bus::kWriteBit, 0},
    {"Command_1_BIT_WRITE", bus::kWriteBit, 1},
}};

// The texts of the bit read box and the bit log, as the console shows them.
struct BitTexts {
    QString bitRead;
    QString log;
};

// The count box after its text was read: the count written back as a plain decimal number, and
// the count to read, nullopt when it is beyond a signed 16-bit number (then nothing is read).
struct ByteCount {
    QString text;
    std::optional<int> count;
};

// What the manual console does with the bus, one interface command at a time. It keeps no state
// of its own: every call takes the texts the console shows and gives the new ones. A command
// that gets no answer (silence, or a port that cannot be opened, written or read) shows red "?"
// in its result box and changes nothing else.
class ManualConsole {
public:
    explicit ManualConsole(Station& station) : station_(station) {}

    ConsoleResult runTest(ConsoleTest test);
    // The answer is not looked at.
    void send(const ConsoleCommandButton& button);

    // READ ROM of the single slave: its ROM id text (stored only when it passes its check), or
    // all zeros when the bus is not ready.
    QString readRomId();
    // READ SCRATCHPAD of the single slave: the scratchpad text, or all zeros.
    QString readScratchpad();
    // Whether what the two reads gave passes its check: green "CRC ok", or red "CRC ?" (also for
    // all zeros, which no slave sends).
    static ConsoleResult romIdCheck(const QString& romId);
    static ConsoleResult scratchpadCheck(const QString& scratchpad);

    // One read slot: its bit as the bit read text, put in front of the log. False when the
    // transaction got no answer: the bit read text is then "?" and the log stays as it was.
    bool readOneBit(BitTexts& texts);
    // Two read slots as "00".."11", second slot left. An answer above 3 keeps the bit read
    // text, which then goes in front of the log once more. No answer: as readOneBit.
    bool readTwoBits(BitTexts& texts);

    // The byte read, as two hex digits and in decimal; nullopt when the transaction got no
    // answer.
    struct ByteTexts {
        QString hex;
        QString decimal;
    };
    std::optional<ByteTexts> readByte();
    // Writes the byte named by the last two characters of the entry text ("" 00h, "1F3" F3h).
    // False, sending nothing, when they are not hex digits.
    bool writeByte(const QString& entry);

    // The count box read leniently: the number the text begins with.
    static ByteCount parseByteCount(const QString& text);
    // Reads `count` bytes, giving each one's list line "k HEX dec char" as it comes; stops at
    // the first transaction without an answer, so that a large count with nothing plugged in
    // costs one time-out. Nothing for a count of 0 or less.
    void readBytes(int count, const std::function<void(const QString&)>& addLine);

private:
    Station& station_;
};

// A line of the multi-byte read: index, hex, decimal and the byte as a Windows-1252 character.
QString byteReadLine(int index, quint8 byte);

} // namespace quentaris
