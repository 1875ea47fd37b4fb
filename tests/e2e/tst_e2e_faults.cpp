#include "PtyStation.h"
#include "RecordingListRenderer.h"
#include "RecordingSearchDisplay.h"
#include "console/ManualConsole.h"
#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "rom/RomSearch.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/ScratchpadText.h"
#include "sensors/TemperatureText.h"
#include "sim/RomCode.h"

#include <QTest>
#include <algorithm>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Two sensors, so that a search takes two passes of 132 transactions each (bus check, SEARCH
// ROM, 64 bits read and written).
const QString kSlaves = QStringLiteral("28:0000000000A1@-10.125,10:0000000000B2@25");
const QString kSensor = sim::romIdText(sim::romCode(0x28, 0xA1));
const QString kOther = sim::romIdText(sim::romCode(0x10, 0xB2));
const QString kSensorText = QString::fromUtf8("-10.13 \u00B0C");

// The unplugged device's link went away with it; the port waits for that link.
QString deviceMissing(const QString& device) {
    return QString::fromUtf8("COM PORT kann nicht geöffnet werden\nGerät %1 nicht vorhanden")
        .arg(device);
}

enum class Operation { Search, ReadScratchpad, ConvertOne, ConsoleReadBytes };

const ConsoleCommandButton& consoleButton(const char* objectName) {
    return *std::find_if(kConsoleCommandButtons.begin(), kConsoleCommandButtons.end(),
                         [objectName](const ConsoleCommandButton& button) {
                             return qstrcmp(button.objectName, objectName) == 0;
                         });
}

// The console's list lines of the eight bytes READ ROM gives on this bus: both slaves answer,
// so each byte is the wired-AND of theirs.
QStringList readRomLines() {
    const sim::RomCode sensor = sim::romCode(0x28, 0xA1);
    const sim::RomCode other = sim::romCode(0x10, 0xB2);
    QStringList lines;
    for (int index = 0; index < 8; ++index)
        lines.append(byteReadLine(index, sensor[index] & other[index]));
    return lines;
}

// Finds both slaves and measures the sensor, without a message. The sensor starts at the
// power-on 85 degrees, so its temperature shows that the conversion ran.
void searchAndMeasure(PtyStation& pty, RecordingSearchDisplay& display,
                      RecordingListRenderer& renderer) {
    Station& station = pty.station();
    SEARCH_ROM(station, display, renderer, false);
    QCOMPARE(display.found, (QStringList{kOther, kSensor}));
    QCOMPARE(station.table.SLAVE_COUNT, 2);
    QCOMPARE(CONVERT_ONE(station, kSensor), quint8(1));
    QCOMPARE(TEMPERATURE_TEXT(kSensor, READ_SCRATCHPAD(station, kSensor)), kSensorText);
    QVERIFY(pty.messages().texts.isEmpty());
}

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestEndToEndFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void busCheckNamesTheFault_data();
    void busCheckNamesTheFault();
    void lateAnswerWaitingBeforeTheNextFrameIsDrained();
    void chatteringInterfaceStillSearchesAndMeasures();
    void deviceVanishesMidOperationAndComesBack_data();
    void deviceVanishesMidOperationAndComesBack();
};

void TestEndToEndFaults::busCheckNamesTheFault_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("message");
    QTest::newRow("answers after the time-out") << "--late"
                                                << "INTERFACE antwortet nicht !";
    QTest::newRow("line shorted") << "--shorted"
                                  << "Kurzschluss gegen GND ?";
    QTest::newRow("no presence pulse") << "--no-presence"
                                       << "SLAVE antwortet nicht !";
}

void TestEndToEndFaults::busCheckNamesTheFault() {
    QFETCH(QString, option);
    QFETCH(QString, message);
    PtyStation pty({option});
    QVERIFY(pty.serving());
    Station& station = pty.station();
    RecordingSearchDisplay display;
    RecordingListRenderer renderer(station.table);

    // The search's first bus check tells, and nothing is found.
    SEARCH_ROM(station, display, renderer, false);
    QCOMPARE(pty.messages().texts, QStringList{message});
    QCOMPARE(station.table.SLAVE_COUNT, 0);
    QVERIFY(display.found.isEmpty());
    QVERIFY(station.table.SLAVE_ROM[0].isEmpty());

    // A late answer still on its way when the next frame goes out cannot be told from that
    // frame's answer; the user's next click comes later than that.
    station.link.WAIT_ONE_SECOND();
    if (option == QLatin1String("--late"))
        QTRY_VERIFY(station.link.port().bytesWaiting() > 0);

    // A read on that bus gives the unread text and the unknown temperature.
    const QString scratchpad = READ_SCRATCHPAD(station, kSensor);
    QCOMPARE(scratchpad, kUnreadScratchpad);
    QCOMPARE(TEMPERATURE_TEXT(kSensor, scratchpad), QStringLiteral("?"));
    QCOMPARE(pty.messages().texts, (QStringList{message, message}));
}

// The protocol cannot tell a late answer still on the wire from the next frame's answer; what
// the link can do is drain one that has arrived before the next frame goes out.
void TestEndToEndFaults::lateAnswerWaitingBeforeTheNextFrameIsDrained() {
    PtyStation pty({QStringLiteral("--late")});
    QVERIFY(pty.serving());
    CommandLink& link = pty.station().link;
    QCOMPARE(link.SEND_COMMAND(bus::kEcho, 0).error(), LinkError::TimedOut);
    QTRY_VERIFY(link.port().bytesWaiting() > 0); // the late 'V'
    // Its own answer is late too; the 'V' waiting from before must not stand in for it.
    QCOMPARE(link.SEND_COMMAND(bus::kStrongPower, 0).error(), LinkError::TimedOut);
}

void TestEndToEndFaults::chatteringInterfaceStillSearchesAndMeasures() {
    PtyStation pty({QStringLiteral("--extra-byte"), QStringLiteral("--slaves"), kSlaves});
    QVERIFY(pty.serving());
    RecordingSearchDisplay display;
    RecordingListRenderer renderer(pty.station().table);
    searchAndMeasure(pty, display, renderer);
}

void TestEndToEndFaults::deviceVanishesMidOperationAndComesBack_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("vanishAfter");
    QTest::addColumn<QStringList>("messages"); // told by the operation itself
    const QStringList gone{QStringLiteral("INTERFACE antwortet nicht !")};
    QTest::newRow("search, at bit 20 of the second pass")
        << Operation::Search << 132 + 4 + 40 << gone;
    // The line test gets no answer: no short is made of the silence.
    QTest::newRow("search, at the line test of the second pass")
        << Operation::Search << 133 << gone;
    // Bus check (3), MATCH ROM with the code (9), READ SCRATCHPAD (1), nine reads.
    QTest::newRow("scratchpad read, at its fourth byte") << Operation::ReadScratchpad << 16 << gone;
    QTest::newRow("scratchpad read, within MATCH ROM") << Operation::ReadScratchpad << 6 << gone;
    QTest::newRow("conversion, within MATCH ROM") << Operation::ConvertOne << 6 << gone;
    QTest::newRow("conversion, at CONVERT T") << Operation::ConvertOne << 12 << gone;
    // Reset (1), READ ROM (1), then the fifth of eight byte reads.
    QTest::newRow("console byte reads, at the fifth byte")
        << Operation::ConsoleReadBytes << 6 << QStringList{};
}

void TestEndToEndFaults::deviceVanishesMidOperationAndComesBack() {
    QFETCH(Operation, operation);
    QFETCH(int, vanishAfter);
    QFETCH(QStringList, messages);
    // It comes back only when the bus checks below have run while it was away.
    PtyStation pty({QStringLiteral("--slaves"), kSlaves, QStringLiteral("--vanish-after"),
                    QString::number(vanishAfter)});
    QVERIFY(pty.serving());
    const QString portMissing = deviceMissing(pty.portPath());
    Station& station = pty.station();
    RecordingSearchDisplay display;
    RecordingListRenderer renderer(station.table);

    // The operation stops without made-up results.
    switch (operation) {
    case Operation::Search:
        SEARCH_ROM(station, display, renderer, false);
        QCOMPARE(display.found, vanishAfter > 132 ? QStringList{kOther} : QStringList{});
        QCOMPARE(station.table.SLAVE_COUNT, display.found.size());
        QVERIFY(display.loaded);
        break;
    case Operation::ReadScratchpad:
        QCOMPARE(READ_SCRATCHPAD(station, kSensor), kUnreadScratchpad);
        break;
    case Operation::ConvertOne:
        QCOMPARE(CONVERT_ONE(station, kSensor), quint8(0));
        break;
    case Operation::ConsoleReadBytes: {
        ManualConsole console(station);
        QCOMPARE(console.runTest(ConsoleTest::ResetPresence).text, QStringLiteral("OK"));
        console.send(consoleButton("Command1")); // READ ROM
        QStringList lines;
        console.readBytes(8, [&lines](const QString& line) { lines.append(line); });
        // The reads stop at the first byte that does not come, whether the port has noticed
        // the hang-up yet or the read times out.
        QCOMPARE(lines, readRomLines().mid(0, 4));
        break;
    }
    }
    QVERIFY(pty.simulator().waitForLine("quentaris-sim: vanished"));
    QCOMPARE(pty.messages().texts, messages);

    // While the device is away the bus check fails. A port that has noticed the hang-up (when
    // depends on the driver) cannot be opened again; one that has not finds nobody answering
    // its first frame, and is closed from then on.
    QCOMPARE(BUS_CHECK(station.link, station.messages), quint8(0));
    QCOMPARE(BUS_CHECK(station.link, station.messages), quint8(0));
    QCOMPARE(pty.messages().texts.size(), messages.size() + 2);
    QCOMPARE(pty.messages().texts.mid(0, messages.size()), messages);
    QVERIFY2(QStringList({portMissing, QStringLiteral("INTERFACE antwortet nicht !")})
                 .contains(pty.messages().texts[messages.size()]),
             qPrintable(pty.messages().texts[messages.size()]));
    QCOMPARE(pty.messages().texts.last(), portMissing);

    // Plugged in again, under the same port number: everything works as before.
    QVERIFY(pty.replug({QStringLiteral("--slaves"), kSlaves}));
    pty.messages().texts.clear();
    searchAndMeasure(pty, display, renderer);
}

QTEST_GUILESS_MAIN(TestEndToEndFaults)
#include "tst_e2e_faults.moc"
