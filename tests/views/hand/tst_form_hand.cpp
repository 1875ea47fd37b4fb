/*
 * Tests the manual one-wire console form against a simulated station. Each test builds a
 * ConsoleBench, which sets up a SimStation in one scripted bus condition and shows a Form_HAND on
 * it. The tests then click buttons by caption or object name and check three things: the frames
 * the simulated device received, the text and background colour of the affected boxes, and the
 * messages the station recorded. Data-driven slots feed rows through QFETCH, where the Bus value
 * picks the simulated condition and, for Bus::Answers, a byte string supplies one answer per
 * frame. Several tests hook sim.device.onFrame to look at or change state while a command is still
 * running.
 */
#include "ListTexts.h"
#include "ProgramFolder.h"
#include "SimStation.h"
#include "registry/ConfigFile.h"
#include "sim/RomCode.h"
#include "views/Form_HAND.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// What the simulated side does with the console's frames.
enum class Bus {
    Sensor,            // the interface with one DS18B20 on its bus
    Empty,             // the interface, no slave
    Silent,            // no interface on the port
    Shorted,           // the line is held low
    Answers,           // each frame answered by the next of the given bytes
    PortMissing,       // the port cannot be opened
    DamagedRom,        // the DS18B20 shows its code with a wrong check byte
    DamagedScratchpad, // every scratchpad of the DS18B20 comes with a wrong check byte
};

// Compared with a box's Base colour or a label's Window colour; kYellow is the colour the ROM and
// scratchpad read boxes have before any read.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);

// The one sensor that the Sensor, DamagedRom and DamagedScratchpad conditions put on the bus;
// sim::romIdText of it is the text a whole ROM read is expected to show and store.
const sim::RomCode kSensorRom = sim::romCode(0x28, 0x0A1B2C);

// A console on the simulated bus interface, shown offscreen.
struct ConsoleBench {
    // Members are built in declaration order (sim, form, answers_), so the form already exists on
    // sim.station when this switch changes the simulated condition; the form is shown only after
    // the condition is in place.
    explicit ConsoleBench(Bus bus, QByteArray answers = {}) : answers_(std::move(answers)) {
        switch (bus) {
        case Bus::Sensor:
            sim.bus().addSensor(kSensorRom, 21.0);
            break;
        case Bus::Empty:
            break;
        case Bus::Silent:
            sim.device.setFault(sim::DeviceFault::Silent, true);
            break;
        case Bus::Shorted:
            sim.device.setFault(sim::DeviceFault::Shorted, true);
            break;
        case Bus::Answers:
            // The device stays silent; the byte put in the receive buffer during the frame is
            // the answer.
            sim.device.setFault(sim::DeviceFault::Silent, true);
            // Each frame takes the first remaining answer byte and puts it in the port's receive
            // buffer. With answers "\x02\x07", the first frame gets 02 and the second gets 07; a
            // third frame gets nothing and behaves like a silent interface.
            sim.device.onFrame = [this](const sim::Frame&) {
                if (!answers_.isEmpty()) {
                    sim.port.injectNoise(answers_.left(1));
                    answers_.remove(0, 1);
                }
            };
            break;
        case Bus::PortMissing:
            // With an empty set no port number opens, so the rows using this condition expect no
            // frames at all.
            sim.port.setOpenablePorts(QSet<int>{});
            break;
        case Bus::DamagedRom:
            sim.bus().addSensor(kSensorRom, 21.0).setRomCrcDamaged(true);
            break;
        case Bus::DamagedScratchpad:
            sim.bus().addSensor(kSensorRom, 21.0).damageScratchpadCrc(std::nullopt);
            break;
        }
        form->show();
    }
    // Closing the console deletes the form, which nulls the QPointer; deleting a null pointer then
    // does nothing, so the bench never deletes the form twice.
    ~ConsoleBench() { delete form; }

    // Control defaults to QLineEdit because most controls looked up are text boxes. A missing name
    // aborts the whole run with qFatal instead of failing a single row.
    template <typename Control = QLineEdit> Control* control(const QString& name) {
        auto* found = form->findChild<Control*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

    // The button with this caption; there must be exactly one.
    QPushButton* button(const QString& caption) {
        // Scans every button of the form so that a caption used twice aborts the run instead of
        // clicking whichever button comes first.
        QPushButton* found = nullptr;
        for (QPushButton* candidate : form->findChildren<QPushButton*>()) {
            if (candidate->text() == caption) {
                if (found)
                    qFatal("two buttons captioned %s", qPrintable(caption));
                found = candidate;
            }
        }
        if (!found)
            qFatal("no button captioned %s", qPrintable(caption));
        return found;
    }

    // QTest::mouseClick goes through the widget's event handling, so a disabled button ignores the
    // click just as it would for a user.
    void click(QPushButton* target) { QTest::mouseClick(target, Qt::LeftButton); }
    void click(const QString& caption) { click(button(caption)); }

    // The frames the device received, as "letter hex-parameter".
    QStringList frames() const {
        // Formats each frame as its command letter plus a two-digit, zero-padded hex parameter,
        // with the whole text upper-cased. For example, command 'W' with parameter 0xCC gives "W
        // CC", and 'I' with 1 gives "I 01".
        QStringList texts;
        for (const sim::Frame& frame : sim.device.frames())
            texts.append(QStringLiteral("%1 %2")
                             .arg(QChar(frame.command))
                             .arg(frame.parameter, 2, 16, QChar(u'0'))
                             .toUpper());
        return texts;
    }

    // Declared before form, because form's initializer reads sim.station.
    SimStation sim;
    // On the heap, as the program has it: closing a console deletes it.
    QPointer<Form_HAND> form = new Form_HAND(sim.station);

private:
    // The bytes still to be handed out under Bus::Answers, consumed one per frame from the front.
    QByteArray answers_;
};

// The Base palette colour is the fill of a line edit, which the form turns green, red or yellow.
QColor background(QWidget* box) {
    return box->palette().color(QPalette::Base);
}

// The five boxes of the single-command buttons; eachButtonSendsAndShows checks all five after
// every click, so that only the one named in a row has changed.
const QStringList kResultBoxes{"Text_VERBINDUNGSTEST", "Text_PINTEST", "Text_PIN_LOW",
                               "Text_PIN_MAX_POWER", "Text_RESET_PRESENCE"};

} // namespace

// Registers Bus with the meta-type system so that QTest data columns can hold it.
Q_DECLARE_METATYPE(Bus)

class TestFormHand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachButtonSendsAndShows_data();
    void eachButtonSendsAndShows();
    void romAndScratchpadRead_data();
    void romAndScratchpadRead();
    void failedRomReadKeepsTheListToSave();
    void bitLog_data();
    void bitLog();
    void byteReadRows_data();
    void byteReadRows();
    void multiByteRead_data();
    void multiByteRead();
    void byteWrite_data();
    void byteWrite();
    void busControlsWaitForARunningOperation();
    void captionShowsThePort();
    void shownAgainStartsFromTheDesign();
    void closedDuringItsCommand();
    // Last: it quits the application.
    void endStopsTheLinkAndQuits();
};

// Each row clicks one button and gives the bus condition, the answer bytes and the expected
// frames. Rows whose button reports into one of kResultBoxes also give that box, its text and its
// colour.
void TestFormHand::eachButtonSendsAndShows_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("box"); // empty: no result box shows anything
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");

    // box, text and colour default to empty; with an empty box name, no box matches in the test,
    // so the colour is never compared.
    const auto row = [](const char* name, const char* caption, Bus bus, QByteArray answers,
                        QStringList frames, QString box = {}, QString text = {},
                        QColor colour = {}) {
        QTest::newRow(name) << QString::fromUtf8(caption) << bus << answers << frames << box << text
                            << colour;
    };
    // An interface with no slave still answers the connection test, so Bus::Empty gives OK.
    row("RS232 answered", "RS232", Bus::Empty, {}, {"V 00"}, "Text_VERBINDUNGSTEST", "OK", kGreen);
    row("RS232 silent", "RS232", Bus::Silent, {}, {"V 00"}, "Text_VERBINDUNGSTEST", "?", kRed);
    // The injected lower-case v is not taken as the interface's answer, so the box shows "?" in
    // red.
    row("RS232 lower-case v", "RS232", Bus::Answers, "v", {"V 00"}, "Text_VERBINDUNGSTEST", "?",
        kRed);
    row("RS232 port missing", "RS232", Bus::PortMissing, {}, {}, "Text_VERBINDUNGSTEST", "?", kRed);
    // PIN-TEST shows the line state as a digit in green: 1 on a free bus and 0 on a shorted one.
    // The injected byte 02 is no line state and shows "?" in red.
    row("PIN-TEST 1", "PIN-TEST", Bus::Empty, {}, {"T 00"}, "Text_PINTEST", "1", kGreen);
    row("PIN-TEST 0", "PIN-TEST", Bus::Shorted, {}, {"T 00"}, "Text_PINTEST", "0", kGreen);
    row("PIN-TEST 2", "PIN-TEST", Bus::Answers, "\x02", {"T 00"}, "Text_PINTEST", "?", kRed);
    row("PIN-TEST port missing", "PIN-TEST", Bus::PortMissing, {}, {}, "Text_PINTEST", "?", kRed);
    // Silence is no line state: not the digit 0 of a line held low.
    row("PIN-TEST silent", "PIN-TEST", Bus::Silent, {}, {"T 00"}, "Text_PINTEST", "?", kRed);
    row("PIN auf LOW", "PIN auf LOW", Bus::Empty, {}, {"L 00"}, "Text_PIN_LOW", "OK", kGreen);
    row("PIN auf LOW silent", "PIN auf LOW", Bus::Silent, {}, {"L 00"}, "Text_PIN_LOW", "?", kRed);
    row("PIN max POWER", "PIN max POWER", Bus::Empty, {}, {"S 00"}, "Text_PIN_MAX_POWER", "OK",
        kGreen);
    // An injected "L" is not accepted as the answer to the S command, so the box shows "?" in red.
    row("PIN max POWER answered L", "PIN max POWER", Bus::Answers, "L", {"S 00"},
        "Text_PIN_MAX_POWER", "?", kRed);
    // Only a bus with a slave on it passes the presence test; an empty bus shows "?" in red.
    row("Reset Presence 0", "Reset Presence", Bus::Sensor, {}, {"P 00"}, "Text_RESET_PRESENCE",
        "OK", kGreen);
    // Silence is no presence pulse.
    row("Reset Presence silent", "Reset Presence", Bus::Silent, {}, {"P 00"}, "Text_RESET_PRESENCE",
        "?", kRed);
    row("Reset Presence, no slave", "Reset Presence", Bus::Empty, {}, {"P 00"},
        "Text_RESET_PRESENCE", "?", kRed);
    row("Reset Presence port missing", "Reset Presence", Bus::PortMissing, {}, {},
        "Text_RESET_PRESENCE", "?", kRed);

    // From here on the buttons report into none of the five result boxes, so only the frames are
    // checked. The ROM and function buttons send a 'W' frame carrying their command byte (SKIP ROM
    // gives "W CC"), and the bit-write buttons send 'I' with the bit.
    row("RESET PRESENCE", "RESET PRESENCE", Bus::Empty, {}, {"P 00"});
    row("SKIP ROM", "SKIP ROM (CCh)", Bus::Sensor, {}, {"W CC"});
    row("READ ROM", "READ ROM (33h)", Bus::Sensor, {}, {"W 33"});
    row("MATCH ROM", "MATCH ROM (55h)", Bus::Sensor, {}, {"W 55"});
    row("SEARCH ROM", "SEARCH ROM (F0h)", Bus::Sensor, {}, {"W F0"});
    row("ALARM SEARCH", "ALARM SEARCH (ECh)", Bus::Sensor, {}, {"W EC"});
    row("CONVERT T", "CONVERT \"T\" (44h)", Bus::Sensor, {}, {"W 44"});
    row("read SCRATCHPAD", "read SCRATCHPAD (BEh)", Bus::Sensor, {}, {"W BE"});
    row("write SCRATCHPAD", "write SCRATCHPAD (4Eh)", Bus::Sensor, {}, {"W 4E"});
    row("write PRIVATE DATA", "write PRIVATE DATA (F6h)", Bus::Sensor, {}, {"W F6"});
    row("0 Bit write", "0 Bit write", Bus::Sensor, {}, {"I 00"});
    row("1 Bit write", "1 Bit write", Bus::Sensor, {}, {"I 01"});
    row("1 Bit write, port missing", "1 Bit write", Bus::PortMissing, {}, {});
    // These five buttons send no frame at all, even with a sensor on the bus.
    row("COPPY SCRATCHPAD sends nothing", "COPPY SCRATCHPAD (48h)", Bus::Sensor, {}, {});
    row("read POWER Supply sends nothing", "read POWER Supply (B4h)", Bus::Sensor, {}, {});
    row("Recall E sends nothing", "Recall E (B8h)", Bus::Sensor, {}, {});
    row("- sends nothing", "-", Bus::Sensor, {}, {});
    row("c sends nothing", "c", Bus::Sensor, {}, {});
}

void TestFormHand::eachButtonSendsAndShows() {
    QFETCH(QString, caption);
    QFETCH(Bus, bus);
    QFETCH(QByteArray, answers);
    QFETCH(QStringList, frames);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    ConsoleBench bench(bus, answers);
    // Taken from one box before the click and used as the expected colour of every result box that
    // the click must leave alone.
    const QColor untouched = background(bench.control("Text_PINTEST"));
    bench.click(caption);

    QCOMPARE(bench.frames(), frames);
    for (const QString& name : kResultBoxes) {
        QLineEdit* resultBox = bench.control(name);
        QCOMPARE(resultBox->text(), name == box ? text : QString());
        QCOMPARE(background(resultBox), name == box ? colour : untouched);
    }
    // No row records a station message, not even the rows whose port cannot be opened.
    QVERIFY(bench.sim.messages.texts.isEmpty());
}

// Each row reads either the ROM or the scratchpad. It gives the expected box text, the command
// letters the device received in order, the recorded messages, the box colour, and the text of the
// CRC label beside the box.
void TestFormHand::romAndScratchpadRead_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("box");
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<QString>("text"); // empty: the text the slave table got
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("check"); // beside the box

    const QString rom = QStringLiteral("ROM read (33h) 8 Bytes");
    const QString scratchpad = QStringLiteral("SCRATCHPAD read (BEh) 9 Bytes");
    const QString nineReads = QStringLiteral("RRRRRRRRR");
    // "VTPWRRRRRRRR" is the expected letter sequence: V, T, P, one W for the 33h command, then one
    // R for each of the eight ROM bytes.
    QTest::newRow("ROM read") << rom << "Text_ROM_READ" << Bus::Sensor << sim::romIdText(kSensorRom)
                              << "VTPWRRRRRRRR" << QStringList{} << kGreen << "CRC ok";
    // Shown as read, in red, and stored nowhere.
    sim::RomCode damaged = kSensorRom;
    // Flipping the eighth byte, the check byte, gives the text that the DamagedRom sensor's code
    // produces.
    damaged[7] ^= 0xFF;
    QTest::newRow("ROM read, check byte wrong")
        << rom << "Text_ROM_READ" << Bus::DamagedRom << sim::romIdText(damaged) << "VTPWRRRRRRRR"
        << QStringList{} << kRed << "CRC ?";
    // Without a slave the sequence stops after P: the box is zero-filled, red, and "SLAVE
    // antwortet nicht !" is recorded.
    QTest::newRow("ROM read, no slave")
        << rom << "Text_ROM_READ" << Bus::Empty << "0000000000000000"
        << "VTP" << QStringList{"SLAVE antwortet nicht !"} << kRed << "CRC ?";
    // The scratchpad as read, the byte read last first: without a conversion the power-on
    // 85 degrees (0550h) end it, and its check byte 1Ch leads.
    QTest::newRow("SCRATCHPAD read")
        << scratchpad << "Text_SCRATCHPAD_READ" << Bus::Sensor << "1C100CFF7F464B0550"
        << "VTPWW" + nineReads << QStringList{} << kGreen << "CRC ok";
    // Read once more, the same way, then shown as read.
    QTest::newRow("SCRATCHPAD read, check byte wrong twice")
        << scratchpad << "Text_SCRATCHPAD_READ" << Bus::DamagedScratchpad << "E3100CFF7F464B0550"
        << "VTPWW" + nineReads + "VTPWW" + nineReads << QStringList{} << kGreen << "CRC ?";
    // When the port cannot be opened no frame goes out: the box is zero-filled but stays green,
    // and only the port message is recorded.
    QTest::newRow("SCRATCHPAD read, port missing")
        << scratchpad << "Text_SCRATCHPAD_READ" << Bus::PortMissing << "000000000000000000"
        << "" << QStringList{"COM PORT kann nicht geöffnet werden"} << kGreen << "CRC ?";
}

void TestFormHand::romAndScratchpadRead() {
    QFETCH(QString, caption);
    QFETCH(QString, box);
    QFETCH(Bus, bus);
    QFETCH(QString, text);
    QFETCH(QString, letters);
    QFETCH(QStringList, messages);
    QFETCH(QColor, colour);
    QFETCH(QString, check);

    ConsoleBench bench(bus);
    QLineEdit* readBox = bench.control(box);
    // "old" proves that the read clears the box; the yellow check confirms the box still has its
    // colour from before any read.
    readBox->setText(QStringLiteral("old"));
    QCOMPARE(background(readBox), kYellow);
    // While the read runs, the box is already empty and green.
    QStringList seenWhileReading;
    // Records the box text and colour name at every frame. The loop at the end requires each entry
    // to be "/#00ff00", meaning the box was empty and kGreen for the whole read.
    bench.sim.device.onFrame = [&](const sim::Frame&) {
        seenWhileReading.append(readBox->text() + u'/' + background(readBox).name());
    };

    bench.click(caption);

    QCOMPARE(readBox->text(), text);
    // Only a ROM id read whole goes into the table; a scratchpad of whichever slave answered
    // never does.
    const bool romRead = box == QLatin1String("Text_ROM_READ") && bus == Bus::Sensor;
    // Only a whole ROM read from the Sensor condition fills row 0 of SLAVE_ROM. A damaged check
    // byte or a missing slave leaves the row empty.
    QCOMPARE(bench.sim.table().SLAVE_ROM[0], romRead ? text : QString());
    QCOMPARE(bench.sim.table().SLAVE_SCRATCHPAD[0], QString());
    QCOMPARE(background(readBox), colour);
    // The CRC label is picked by box; its Window colour must be green only when it reads "CRC ok"
    // and red otherwise.
    auto* checkLabel = bench.control<QLabel>(box == QLatin1String("Text_ROM_READ")
                                                 ? QStringLiteral("Label_ROM_CRC")
                                                 : QStringLiteral("Label_SCRATCHPAD_CRC"));
    QCOMPARE(checkLabel->text(), check);
    QCOMPARE(checkLabel->palette().color(QPalette::Window),
             check == QLatin1String("CRC ok") ? kGreen : kRed);
    QCOMPARE(QString::fromLatin1(bench.sim.device.commandLetters()), letters);
    QCOMPARE(bench.sim.messages.texts, messages);
    for (const QString& seen : std::as_const(seenWhileReading))
        QCOMPARE(seen, QStringLiteral("/#00ff00"));
}

// Puts three slave ids in rows 0 to 2 of the slave table. A ROM read that fails midway must leave
// those rows unchanged, so that SAVE_CONFIG still writes them.
void TestFormHand::failedRomReadKeepsTheListToSave() {
    ConsoleBench bench(Bus::Sensor);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    SlaveTable& table = bench.sim.table();
    const QStringList slaves{sim::romIdText(kSensorRom), sim::romIdText(sim::romCode(0x10, 7)),
                             sim::romIdText(sim::romCode(0x01, 8))};
    for (int row = 0; row < slaves.size(); ++row)
        table.SLAVE_ROM[row] = slaves[row];
    // The interface stops answering in the middle of the eight byte reads.
    int reads = 0;
    // From the fourth R frame on the device is silent, so the later byte reads time out. The
    // recorded message is then the interface one, not the slave one.
    bench.sim.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'R' && ++reads == 4)
            bench.sim.device.setFault(sim::DeviceFault::Silent, true);
    };

    bench.click("ROM read (33h) 8 Bytes");
    QCOMPARE(bench.control("Text_ROM_READ")->text(), QStringLiteral("0000000000000000"));
    QCOMPARE(bench.sim.messages.texts, QStringList{"INTERFACE antwortet nicht !"});

    QVERIFY(SAVE_CONFIG(bench.sim.station, folder.path()));
    // The expected ids start on the file's second line, each ending in '\r' because splitting on
    // '\n' leaves the carriage return of each line.
    const QList<QByteArray> lines = ProgramFolder::read(folder.configPath()).split('\n');
    for (int row = 0; row < slaves.size(); ++row)
        QCOMPARE(lines[row + 1], slaves[row].toLatin1() + '\r');
}

// typedLog is put in the log box before any click. clicks is read one character at a time, and
// answers supplies one byte per bit-read frame. The newest bits go in front of the log text.
void TestFormHand::bitLog_data() {
    QTest::addColumn<QString>("typedLog");
    QTest::addColumn<QString>("clicks"); // 1: READ 1 x Bit, 2: READ 2 x Bit, c: clear
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QString>("bitRead");
    QTest::addColumn<QString>("log");

    QTest::newRow("eight single bits") << ""
                                       << "11111111" << QByteArray(8, 1) << "1"
                                       << ".11111111";
    QTest::newRow("a ninth bit 0") << ""
                                   << "111111111" << QByteArray(8, 1) + QByteArray(1, 0) << "0"
                                   << "0.11111111";
    // Dots after 8 bits, then after every 7 more, the last at the length 64.
    // Dots after 8 bits, then after every 7 more, the last at the length 64; none at 72.
    QTest::newRow("sixty-four single bits")
        << "" << QString(64, u'1') << QByteArray(64, 1) << "1"
        << "1111111" + QStringLiteral(".1111111").repeated(7) + ".11111111";
    // The answers 01, 02, 03 and 00 put "01", "10", "11" and "00" in front of the log in turn. The
    // dot appears once the log reaches eight characters, giving ".00111001".
    QTest::newRow("two-bit reads 1 2 3 0") << ""
                                           << "2222" << QByteArray("\x01\x02\x03\x00", 4) << "00"
                                           << ".00111001";
    QTest::newRow("two-bit reads stay odd after their dot")
        << ""
        << "22222" << QByteArray("\x01\x02\x03\x00\x03", 5) << "11"
        << "11.00111001";
    // The answer 07 is not a two-bit value. The box repeats the previous text "10", and that text
    // goes in front of the log again.
    QTest::newRow("two-bit read answered 7 repeats the text")
        << ""
        << "22" << QByteArray("\x02\x07", 2) << "10"
        << "1010";
    // The seven typed characters plus the one bit read make eight, so the dot goes in front, as it
    // does for eight bits read.
    QTest::newRow("a dot counts for text the user typed") << "abcdefg"
                                                          << "1" << QByteArray(1, 0) << "0"
                                                          << ".0abcdefg";
    // "c" empties the log box but leaves the last bit read ("0") in its own box.
    QTest::newRow("clear empties the log, keeps the bit")
        << ""
        << "11c" << QByteArray("\x01\x00", 2) << "0"
        << "";
    // No made-up bits: the box shows "?" (red) and the log stays as it was.
    QTest::newRow("silent interface shows ?") << "10"
                                              << "12" << QByteArray() << "?"
                                              << "10";
    // The first click consumes the only answer. The second click times out, shows "?" and adds
    // nothing to the log.
    QTest::newRow("silence after a bit read") << ""
                                              << "11" << QByteArray(1, 1) << "?"
                                              << "1";
}

void TestFormHand::bitLog() {
    QFETCH(QString, typedLog);
    QFETCH(QString, clicks);
    QFETCH(QByteArray, answers);
    QFETCH(QString, bitRead);
    QFETCH(QString, log);

    ConsoleBench bench(Bus::Answers, answers);
    const QColor untouched = background(bench.control("Text_BIT_READ"));
    // The typed text stands for what a user entered before the reads.
    bench.control("Text_BIT_READ_LANG")->setText(typedLog);
    for (const QChar click : clicks) {
        if (click == u'1')
            bench.click("READ 1 x Bit");
        else if (click == u'2')
            bench.click("READ 2 x Bit");
        else
            bench.click("c");
    }

    QCOMPARE(bench.control("Text_BIT_READ")->text(), bitRead);
    QCOMPARE(bench.control("Text_BIT_READ_LANG")->text(), log);
    // The bit box turns red only when it shows "?"; any readable bit leaves its colour as it was.
    QCOMPARE(background(bench.control("Text_BIT_READ")),
             bitRead == QLatin1String("?") ? kRed : untouched);
}

// Each row clicks the read button of one of the nine rows: 28h shows as "28" and "40", and FFh as
// "FF" and "255".
void TestFormHand::byteReadRows_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("decimal");

    QTest::newRow("row 0, 28h") << 0 << Bus::Answers << QByteArray("\x28") << "28"
                                << "40";
    QTest::newRow("row 8, FFh") << 8 << Bus::Answers << QByteArray("\xFF") << "FF"
                                << "255";
    // No 00 that nobody sent.
    QTest::newRow("row 4, silent") << 4 << Bus::Silent << QByteArray() << "?"
                                   << "?";
    QTest::newRow("row 4, port missing") << 4 << Bus::PortMissing << QByteArray() << "?"
                                         << "?";
}

void TestFormHand::byteReadRows() {
    QFETCH(int, row);
    QFETCH(Bus, bus);
    QFETCH(QByteArray, answers);
    QFETCH(QString, hex);
    QFETCH(QString, decimal);

    ConsoleBench bench(bus, answers);
    const QColor untouched = background(bench.control("Text_BYTE_READ_HEX_0"));
    // Fills all nine rows with "old", so the checks below can prove that only the clicked row
    // changed.
    for (int i = 0; i < 9; ++i) {
        bench.control(QStringLiteral("Text_BYTE_READ_HEX_%1").arg(i))->setText("old");
        bench.control(QStringLiteral("Text_BYTE_READ_DEZ_%1").arg(i))->setText("old");
    }
    bench.click(bench.control<QPushButton>(QStringLiteral("Command_BYTE_READ_%1").arg(row)));

    const QColor shown = hex == QLatin1String("?") ? kRed : untouched;
    for (int i = 0; i < 9; ++i) {
        QLineEdit* hexBox = bench.control(QStringLiteral("Text_BYTE_READ_HEX_%1").arg(i));
        QLineEdit* decimalBox = bench.control(QStringLiteral("Text_BYTE_READ_DEZ_%1").arg(i));
        QCOMPARE(hexBox->text(), i == row ? hex : QStringLiteral("old"));
        QCOMPARE(decimalBox->text(), i == row ? decimal : QStringLiteral("old"));
        QCOMPARE(background(hexBox), i == row ? shown : untouched);
        QCOMPARE(background(decimalBox), i == row ? shown : untouched);
    }
    // A byte read is a single R frame with parameter 0; when the port cannot be opened, nothing is
    // sent.
    QCOMPARE(bench.frames(), bus == Bus::PortMissing ? QStringList{} : QStringList{"R 00"});
}

// Each row types a count and clicks "... Bytes read". Every byte read adds a list line of index,
// hex, decimal and the byte as a character. reads is the expected number of frames, and -1 means
// one frame per line.
void TestFormHand::multiByteRead_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QString>("countShown");
    QTest::addColumn<bool>("countRed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("reads"); // -1: one per line

    QTest::newRow("two bytes") << "2" << Bus::Answers << QByteArray("\x28\x41") << "2" << false
                               << QStringList{"0 28 40 (", "1 41 65 A"} << -1;
    // "abc" has no number, so the box is rewritten to "0" and no frame goes out; the answer byte
    // is never used.
    QTest::newRow("abc reads nothing")
        << "abc" << Bus::Answers << QByteArray("\x01") << "0" << false << QStringList{} << -1;
    QTest::newRow("3 bytes") << "3 bytes" << Bus::Answers << QByteArray("\x01\x02\x03") << "3"
                             << false << QStringList{"0 01 1 \x01", "1 02 2 \x02", "2 03 3 \x03"}
                             << -1;
    // " &H 2" is read as the hex count 2 with its blanks skipped, and the box is rewritten to "2".
    QTest::newRow("hex count, blanks skipped")
        << " &H 2" << Bus::Answers << QByteArray("\x80\xE4") << "2" << false
        << QStringList{"0 80 128 €", "1 E4 228 ä"} << -1;
    // A fractional count keeps its text in the box but rounds for the number of reads: 2.5 gives
    // two reads and 0.5 gives none.
    QTest::newRow("2.5 rounds to 2") << "2.5" << Bus::Answers << QByteArray("\x30\x31\x32") << "2.5"
                                     << false << QStringList{"0 30 48 0", "1 31 49 1"} << -1;
    QTest::newRow("0.5 rounds to 0")
        << "0.5" << Bus::Answers << QByteArray("\x30") << "0.5" << false << QStringList{} << -1;
    QTest::newRow("negative reads nothing")
        << "-3" << Bus::Answers << QByteArray("\x30") << "-3" << false << QStringList{} << -1;
    // 32768 turns the box red and reads nothing, while 32767 is accepted (see the silent row
    // below). A negative count reads nothing and leaves the box uncoloured.
    QTest::newRow("32768 reads nothing")
        << "32768" << Bus::Answers << QByteArray("\x30") << "32768" << true << QStringList{} << -1;
    QTest::newRow("port missing stops at once")
        << "3" << Bus::PortMissing << QByteArray() << "3" << false << QStringList{} << 0;
    // No line of a 00 that nobody sent, and the reads stop at the first time-out: the largest
    // count with nothing plugged in costs one second.
    QTest::newRow("silent interface")
        << "1" << Bus::Silent << QByteArray() << "1" << false << QStringList{} << 1;
    QTest::newRow("32767 from a silent interface")
        << "32767" << Bus::Silent << QByteArray() << "32767" << false << QStringList{} << 1;
    // Five reads are asked for but only two bytes are answered. The third frame times out and ends
    // the loop, giving three frames, two lines and one second of simulated time.
    QTest::newRow("falls silent after two bytes")
        << "5" << Bus::Answers << QByteArray("\x28\x41") << "5" << false
        << QStringList{"0 28 40 (", "1 41 65 A"} << 3;
}

void TestFormHand::multiByteRead() {
    QFETCH(QString, count);
    QFETCH(Bus, bus);
    QFETCH(QByteArray, answers);
    QFETCH(QString, countShown);
    QFETCH(bool, countRed);
    QFETCH(QStringList, lines);
    QFETCH(int, reads);

    ConsoleBench bench(bus, answers);
    auto* list = bench.control<QListWidget>("List1");
    // The list line added beforehand must be gone afterwards, so the read empties the list before
    // it adds any lines.
    list->addItem(QStringLiteral("from before"));
    QLineEdit* countBox = bench.control("Text_ANZ_BYTES");
    const QColor untouched = background(countBox);
    countBox->setText(count);

    bench.click("... Bytes read");

    QCOMPARE(countBox->text(), countShown);
    QCOMPARE(background(countBox), countRed ? kRed : untouched);
    QCOMPARE(listTexts(list), lines);
    QCOMPARE(bench.sim.device.frames().size(), reads < 0 ? lines.size() : reads);
    // A time-out costs 1000 ms of simulated time. That happens under Bus::Silent or when more
    // frames were sent than lines appeared; every other row takes no time.
    QCOMPARE(bench.sim.elapsedMs(), bus == Bus::Silent || reads > lines.size() ? 1000 : 0);
}

// The entry is read as hex and sent as one byte: empty gives 00, "a" gives 0A, and 1F3h goes out
// as its low byte F3. Entries with a non-hex character or a leading blank send nothing.
void TestFormHand::byteWrite_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("frames");

    QTest::newRow("empty") << 0 << "" << QStringList{"W 00"};
    QTest::newRow("a") << 3 << "a" << QStringList{"W 0A"};
    QTest::newRow("1F3") << 8 << "1F3" << QStringList{"W F3"};
    QTest::newRow("design value") << 5 << "00" << QStringList{"W 00"};
    QTest::newRow("G1 sends nothing") << 1 << "G1" << QStringList{};
    QTest::newRow("' 5' sends nothing") << 2 << " 5" << QStringList{};
}

void TestFormHand::byteWrite() {
    QFETCH(int, row);
    QFETCH(QString, entry);
    QFETCH(QStringList, frames);

    ConsoleBench bench(Bus::Sensor);
    QLineEdit* box = bench.control(QStringLiteral("Text_WRITE_BYTE_%1").arg(row));
    QPushButton* write =
        bench.control<QPushButton>(QStringLiteral("Command_BYTE_WRITE_%1").arg(row));
    const QColor untouched = background(box);
    box->setText(entry);

    bench.click(write);

    QCOMPARE(bench.frames(), frames);
    // The box keeps the text as typed, even when it could not be sent.
    QCOMPARE(box->text(), entry);
    // A rejected entry turns its box red and leaves it red until the next valid write.
    QCOMPARE(background(box), frames.isEmpty() ? kRed : untouched);
    // Red until the next valid write.
    box->setText(QStringLiteral("7"));
    bench.click(write);
    QCOMPARE(background(box), untouched);
    QCOMPARE(bench.frames().last(), QStringLiteral("W 07"));
}

// The first half checks that the console greys its own bus buttons while its command runs. The
// second half runs a foreign operation through the station's gate and checks that bus buttons stay
// greyed and ignore a forced click, while "c" stays usable.
void TestFormHand::busControlsWaitForARunningOperation() {
    ConsoleBench bench(Bus::Sensor);
    QPushButton* rs232 = bench.button("RS232");
    QPushButton* clear = bench.button("c");
    bool greyedDuringOwnCommand = false;
    // Records the enabled state at the frame, that is, while the RS232 command is still running.
    bench.sim.device.onFrame = [&](const sim::Frame&) {
        greyedDuringOwnCommand =
            !rs232->isEnabled() && !bench.control<QPushButton>("Command_BYTE_READ_0")->isEnabled();
    };
    bench.click(rs232);
    QVERIFY(greyedDuringOwnCommand);
    QVERIFY(rs232->isEnabled());

    bench.sim.device.clearFrames();
    bench.sim.device.onFrame = nullptr;
    bench.sim.station.gate.run([&] {
        QVERIFY(!rs232->isEnabled());
        QVERIFY(!bench.button("... Bytes read")->isEnabled());
        QVERIFY(clear->isEnabled());
        // A click that slips through starts nothing.
        rs232->setEnabled(true);
        bench.click(rs232);
    });
    QCOMPARE(bench.frames(), QStringList{});
    QCOMPARE(bench.control("Text_VERBINDUNGSTEST")->text(), QStringLiteral("OK"));
    QVERIFY(rs232->isEnabled());
}

void TestFormHand::captionShowsThePort() {
    ConsoleBench bench(Bus::Sensor);
    auto* timer = bench.form->findChild<QTimer*>("Timer_ANZEIGE");
    QVERIFY(timer);
    // The caption is refreshed by this 100 ms timer. It starts with the design title "Form1" and
    // changes only once the timer has fired, which QTRY_COMPARE waits for by running the event
    // loop.
    QCOMPARE(timer->interval(), 100);
    QVERIFY(timer->isActive());
    QCOMPARE(bench.form->windowTitle(), QStringLiteral("Form1"));
    // The caption holds the port name, its settings and a trailing number. After three bytes are
    // injected on COM7 that number reads 3, so it follows the bytes waiting in the receive buffer.
    QTRY_COMPARE(bench.form->windowTitle(), QStringLiteral("COM1  4800,n,8,1  0"));

    QVERIFY(bench.sim.port.setPortNumber(7));
    QVERIFY(bench.sim.port.open());
    bench.sim.port.injectNoise("abc");
    QTRY_COMPARE(bench.form->windowTitle(), QStringLiteral("COM7  4800,n,8,1  3"));
}

// The first console is changed in several ways: a write byte, the count, a ROM read and a
// connection test. After it is closed through its menu, the next one must start with the design
// values again.
void TestFormHand::shownAgainStartsFromTheDesign() {
    SimStation sim;
    sim.bus().addSensor(kSensorRom, 21.0);
    QPointer<Form_HAND> console;

    // showManualConsole creates a console into the QPointer when it is null; when the pointer
    // still holds an open window, the same window is kept (checked below).
    showManualConsole(console, sim.station);
    QVERIFY(console);
    QPointer<Form_HAND> first = console;
    QVERIFY(first->isVisible());
    first->findChild<QLineEdit*>("Text_WRITE_BYTE_2")->setText("AB");
    first->findChild<QLineEdit*>("Text_ANZ_BYTES")->setText("4");
    QTest::mouseClick(first->findChild<QPushButton*>("Command_ROM_READ"), Qt::LeftButton);
    QTest::mouseClick(first->findChild<QPushButton*>("Command_VERBINDUNGSTEST"), Qt::LeftButton);

    // Shown again while open: the same window.
    showManualConsole(console, sim.station);
    QCOMPARE(console, first);

    // "schließen" closes it for good.
    auto* datei = first->menuBar()->findChild<QMenu*>("menue_DATEI");
    QVERIFY(datei);
    QCOMPARE(datei->title(), QStringLiteral("Datei"));
    QAction* schliessen = first->findChild<QAction*>("menue_schliessen");
    QCOMPARE(schliessen->text(), QStringLiteral("schließen"));
    schliessen->trigger();
    // The window is deleted, which QTRY_VERIFY waits for by running the event loop until the
    // QPointer turns null.
    QTRY_VERIFY(!first);

    showManualConsole(console, sim.station);
    QVERIFY(console);
    QCOMPARE(console->windowTitle(), QStringLiteral("Form1"));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(
            console->findChild<QLineEdit*>(QStringLiteral("Text_WRITE_BYTE_%1").arg(i))->text(),
            QStringLiteral("00"));
        QCOMPARE(
            console->findChild<QLineEdit*>(QStringLiteral("Text_BYTE_READ_HEX_%1").arg(i))->text(),
            QString());
    }
    // The design values: every write byte "00", every read box empty, a count of 9, the title
    // "Form1", and yellow ROM and scratchpad boxes.
    QCOMPARE(console->findChild<QLineEdit*>("Text_ANZ_BYTES")->text(), QStringLiteral("9"));
    QCOMPARE(console->findChild<QLineEdit*>("Text_VERBINDUNGSTEST")->text(), QString());
    auto* romRead = console->findChild<QLineEdit*>("Text_ROM_READ");
    QCOMPARE(romRead->text(), QString());
    QCOMPARE(background(romRead), kYellow);
    QCOMPARE(background(console->findChild<QLineEdit*>("Text_SCRATCHPAD_READ")), kYellow);
    // A QPointer does not own the window, so it is deleted here while sim still exists.
    delete console;
}

// The console is closed while its three-byte read is still running. It must stay alive, though
// hidden, until the read has finished, and be deleted only afterwards.
void TestFormHand::closedDuringItsCommand() {
    SimStation sim;
    QPointer<Form_HAND> console;
    showManualConsole(console, sim.station);
    QPointer<Form_HAND> first = console;
    auto* list = console->findChild<QListWidget*>("List1");
    console->findChild<QLineEdit*>("Text_ANZ_BYTES")->setText("3");
    // Closed while its first byte read waits: the reads go on into the hidden window.
    int frames = 0;
    // Closes the console at the first frame. The QVERIFY at every frame checks that the window has
    // not been deleted while its own command is running.
    sim.device.onFrame = [&](const sim::Frame&) {
        if (++frames == 1)
            first->close();
        QVERIFY(first);
    };

    // The clicked button reads as many bytes as Text_ANZ_BYTES holds, here three.
    QTest::mouseClick(console->findChild<QPushButton*>("Command16"), Qt::LeftButton);

    QVERIFY(first);
    QVERIFY(!first->isVisible());
    // All three bytes reach the list of the hidden window, one frame each.
    QCOMPARE(list->count(), 3);
    QCOMPARE(frames, 3);
    QTRY_VERIFY(!first);
    // A new one comes up on "Hand".
    showManualConsole(console, sim.station);
    QVERIFY(console);
    delete console;
}

void TestFormHand::endStopsTheLinkAndQuits() {
    ConsoleBench bench(Bus::Sensor);
    QAction* end = bench.form->findChild<QAction*>("MENUE_END");
    QCOMPARE(end->text(), QStringLiteral("END"));
    // The program's own loop: END ends it (exit code 1 if it never does).
    QTimer::singleShot(0, end, &QAction::trigger);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    // After END the link is ending, and any further command is refused with LinkError::Ending.
    QVERIFY(bench.sim.link().ending());
    QCOMPARE(bench.sim.link().SEND_COMMAND('V', 0).error(), LinkError::Ending);
}

QTEST_MAIN(TestFormHand)
#include "tst_form_hand.moc"
