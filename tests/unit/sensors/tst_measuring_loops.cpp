/*
 * Runs convertAllSensors, measureEachSlave and readEachScratchpad on a simulated station whose
 * table uses rows 0, 2 and 3. The tests check the frames sent, the table columns written, the
 * select and render events of a recorded slave list, the messages and the simulated time.
 * convertAllSensors does one bus check, then SKIP ROM and CONVERT T for all slaves.
 * measureEachSlave gives each row in use its own bus check, MATCH ROM and CONVERT T, then reads
 * the scratchpad of rows not of family 01. readEachScratchpad checks the bus once and reads each
 * row without converting. Faults are set on the device or port before a call, or from the onFrame
 * hook at a chosen frame.
 */
#include "RecordingSlaveListView.h"
#include "SimStation.h"
#include "TableColumns.h"
#include "rom/OneWireCommands.h"
#include "sensors/MeasuringLoops.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;
using sim::Frame;

namespace {

// Rows 0, 2 and 3 in use (row 1 left empty, as a hand-edited configuration can): a DS18B20, a
// slave of family 01 and a DS18S20, each sensor at its own temperature.
struct LoopBench : SimStation {
    // The family 28h and 10h codes are sensors at 21.5 and 25.0; the family 01 code is added with
    // addRomOnly.
    const sim::RomCode ds18b20 = sim::romCode(0x28, 0x000005746601);
    const sim::RomCode registration = sim::romCode(0x01, 0x000005746602);
    const sim::RomCode ds18s20 = sim::romCode(0x10, 0x000005746603);
    RecordingSlaveListView list;

    LoopBench() {
        bus().addSensor(ds18b20, 21.5);
        bus().addRomOnly(registration);
        bus().addSensor(ds18s20, 25.0);
        table().SLAVE_ROM[0] = sim::romIdText(ds18b20);
        table().SLAVE_ROM[2] = sim::romIdText(registration);
        table().SLAVE_ROM[3] = sim::romIdText(ds18s20);
    }

    // Temperature column of rows 0 to 3, including the unused row 1, so a write into the gap would
    // show.
    QStringList temperatures() const {
        const SlaveTable& t = station.table;
        return {t.SLAVE_TEMPERATURE[0], t.SLAVE_TEMPERATURE[1], t.SLAVE_TEMPERATURE[2],
                t.SLAVE_TEMPERATURE[3]};
    }
};

// Events for the three rows in use; row 1 gets no select.
const QStringList kEveryRowSelectedAndRendered{"select 0", "render",   "select 2",
                                               "render",   "select 3", "render"};

// MATCH ROM of a code: the bus check, 55h, then the eight bytes in bus order.
QList<Frame> matchRom(const sim::RomCode& rom) {
    // Each MATCH ROM starts with its own V, T and P, as the per-row frames of measureEachSlave
    // show.
    QList<Frame> frames{{'V', 0}, {'T', 0}, {'P', 0}, {'W', onewire::kMatchRom}};
    for (const quint8 byte : rom)
        frames.append({'W', byte});
    return frames;
}

} // namespace

class TestMeasuringLoops : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void convertAllStartsEveryConversion_data();
    void convertAllStartsEveryConversion();
    void measureEachSlaveConvertsAndReadsEveryRowInUse();
    void measureEachSlaveGivesEveryFrameOfARow();
    void loopsOnABusNotReady_data();
    void loopsOnABusNotReady();
    void emptyTableSendsNothingButTheBusCheck();
    void readEachScratchpadReadsWithoutConverting();
    void readEachScratchpadAfterAFailedBusCheckChangesNothing();
    void programEndingStopsTheLoop();
};

void TestMeasuringLoops::convertAllStartsEveryConversion_data() {
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<int>("elapsedMs");

    // Ready: bus check, SKIP ROM and CONVERT T, then one second of conversion time.
    QTest::newRow("ready") << true << QStringList() << QByteArray("VTPWW") << 1000;
    // No presence: only the bus check goes out, and ERROR follows the bus message.
    QTest::newRow("no presence") << false << QStringList{"SLAVE antwortet nicht !", "ERROR"}
                                 << QByteArray("VTP") << 0;
}

void TestMeasuringLoops::convertAllStartsEveryConversion() {
    QFETCH(bool, ready);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, letters);
    QFETCH(int, elapsedMs);

    LoopBench bench;
    bench.device.setFault(DeviceFault::NoPresence, !ready);
    // The temperature changes before the conversion, so the later read shows whether the
    // conversion took the new value.
    bench.bus().sensor(bench.ds18b20)->setTemperature(-3.0);
    const QList<SlaveTable::Column> before = tableColumns(bench.table());

    convertAllSensors(bench.station);
    QCOMPARE(bench.messages.texts, messages);
    QCOMPARE(bench.device.commandLetters(), letters);
    QCOMPARE(bench.elapsedMs(), elapsedMs);
    // A conversion alone writes nothing into the table and selects no row.
    QVERIFY(tableColumns(bench.table()) == before);
    QCOMPARE(bench.list.events, QStringList());
    if (ready) {
        // Index 3 skips the V, T and P of the bus check.
        QCOMPARE(bench.device.frames().mid(3),
                 (QList<Frame>{{'W', onewire::kSkipRom}, {'W', onewire::kConvertT}}));
        // The conversion ran: a read without converting now gives the new value.
        QVERIFY(readEachScratchpad(bench.station, bench.list));
        QCOMPARE(bench.table().SLAVE_TEMPERATURE[0], QStringLiteral("-3.00 °C"));
    }
}

void TestMeasuringLoops::measureEachSlaveConvertsAndReadsEveryRowInUse() {
    LoopBench bench;
    bench.table().SLAVE_COMMENT[2] = QStringLiteral("Keller");

    measureEachSlave(bench.station, bench.list);
    QCOMPARE(bench.list.events, kEveryRowSelectedAndRendered);
    QCOMPARE(bench.temperatures(), (QStringList{"21.50 °C", QString(), "?????", "25.00 °C"}));
    QCOMPARE(bench.table().SLAVE_SCRATCHPAD[2], QString());
    QCOMPARE(bench.table().SLAVE_SCRATCHPAD[1], QString());
    QCOMPARE(bench.table().SLAVE_COMMENT[2], QStringLiteral("Keller"));
    // The family-01 row costs its conversion second like the sensors.
    QCOMPARE(bench.elapsedMs(), 3000);
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringLoops::measureEachSlaveGivesEveryFrameOfARow() {
    LoopBench bench;
    // Clearing row 3 leaves rows 0 and 2, which keeps the expected frame list short.
    bench.table().SLAVE_ROM[3].clear();

    measureEachSlave(bench.station, bench.list);
    // Row 0: convert, then read the scratchpad.
    QList<Frame> expected = matchRom(bench.ds18b20);
    expected.append({'W', onewire::kConvertT});
    expected += matchRom(bench.ds18b20);
    expected.append({'W', onewire::kReadScratchpad});
    // Nine R frames, one per scratchpad byte read.
    for (int byte = 0; byte < 9; ++byte)
        expected.append({'R', 0});
    // Row 2, family 01: converted all the same, but no scratchpad is read from it.
    expected += matchRom(bench.registration);
    expected.append({'W', onewire::kConvertT});
    QCOMPARE(bench.device.frames(), expected);
}

namespace {

enum class Loop { MeasureEach, ReadEach };
enum class Fault {
    NoPresence,
    Shorted,
    Silent,
    PortMissing,
    VanishesAtFirstRead,
    SilentAtFirstRead
};

} // namespace

Q_DECLARE_METATYPE(Loop)
Q_DECLARE_METATYPE(Fault)

void TestMeasuringLoops::loopsOnABusNotReady_data() {
    QTest::addColumn<Loop>("loop");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("temperatures");
    QTest::addColumn<int>("elapsedMs");

    const QStringList firstRowOnly{"select 0", "render"};
    const QStringList firstRowFailed{"?", QString(), QString(), QString()};
    const QString silent = QStringLiteral("INTERFACE antwortet nicht !");

    // The interface answers, the bus does not: every row is tried, told once each (no second
    // bus check for a read after a conversion that did not start), and shows "?".
    QTest::newRow("measure, no presence")
        << Loop::MeasureEach << Fault::NoPresence
        << QStringList(3, QStringLiteral("SLAVE antwortet nicht !")) << kEveryRowSelectedAndRendered
        << QStringList{"?", QString(), "?", "?"} << 0;
    // A shorted line fails the bus check of each row the same way, with its own message and no
    // time spent.
    QTest::newRow("measure, line shorted")
        << Loop::MeasureEach << Fault::Shorted
        << QStringList(3, QStringLiteral("Kurzschluss gegen GND ?")) << kEveryRowSelectedAndRendered
        << QStringList{"?", QString(), "?", "?"} << 0;
    // The interface itself is out of reach: told once, then the loop stops.
    QTest::newRow("measure, interface silent")
        << Loop::MeasureEach << Fault::Silent << QStringList{silent} << firstRowOnly
        << firstRowFailed << 1000;
    // A port that cannot be opened is reported once, and no time passes.
    QTest::newRow("measure, port missing") << Loop::MeasureEach << Fault::PortMissing
                                           << QStringList{"COM PORT kann nicht geöffnet werden"}
                                           << firstRowOnly << firstRowFailed << 0;
    // The conversion second, then the read that waits in vain.
    QTest::newRow("measure, device vanishes at the first byte read")
        << Loop::MeasureEach << Fault::VanishesAtFirstRead << QStringList{silent} << firstRowOnly
        << firstRowFailed << 2000;
    // readEachScratchpad's bus check passes, then the first byte read times out after one second.
    QTest::newRow("read, interface falls silent at the first byte read")
        << Loop::ReadEach << Fault::SilentAtFirstRead << QStringList{silent} << firstRowOnly
        << firstRowFailed << 1000;
}

void TestMeasuringLoops::loopsOnABusNotReady() {
    QFETCH(Loop, loop);
    QFETCH(Fault, fault);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, events);
    QFETCH(QStringList, temperatures);
    QFETCH(int, elapsedMs);
    LoopBench bench;
    bench.device.setFault(DeviceFault::NoPresence, fault == Fault::NoPresence);
    bench.device.setFault(DeviceFault::Shorted, fault == Fault::Shorted);
    bench.device.setFault(DeviceFault::Silent, fault == Fault::Silent);
    if (fault == Fault::PortMissing)
        bench.port.setOpenablePorts(QSet<int>{});
    // Only R frames trigger the fault, so it hits at the first scratchpad byte, after the
    // conversion frames have gone out.
    bench.device.onFrame = [&](const Frame& frame) {
        if (frame.command != 'R')
            return;
        if (fault == Fault::VanishesAtFirstRead)
            bench.port.setVanished(true);
        if (fault == Fault::SilentAtFirstRead)
            bench.device.setFault(DeviceFault::Silent, true);
    };

    if (loop == Loop::MeasureEach)
        measureEachSlave(bench.station, bench.list);
    else
        QVERIFY(readEachScratchpad(bench.station, bench.list));
    QCOMPARE(bench.messages.texts, messages);
    QCOMPARE(bench.list.events, events);
    QCOMPARE(bench.temperatures(), temperatures);
    QCOMPARE(bench.elapsedMs(), elapsedMs);
    // No conversion is started in a slave that was not addressed.
    if (fault != Fault::VanishesAtFirstRead && fault != Fault::SilentAtFirstRead)
        QVERIFY(!bench.device.frames().contains(Frame{'W', onewire::kConvertT}));
}

void TestMeasuringLoops::emptyTableSendsNothingButTheBusCheck() {
    LoopBench bench;
    SlaveTable::empty(bench.table().SLAVE_ROM);

    // With no row in use measureEachSlave sends nothing, not even a bus check. readEachScratchpad
    // still checks the bus once and returns true.
    measureEachSlave(bench.station, bench.list);
    QCOMPARE(bench.device.commandLetters(), QByteArray());
    QVERIFY(readEachScratchpad(bench.station, bench.list));
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTP"));
    QCOMPARE(bench.list.events, QStringList());
}

void TestMeasuringLoops::readEachScratchpadReadsWithoutConverting() {
    LoopBench bench;
    convertAllSensors(bench.station);
    // Changed after the conversion, so a read without converting must not see 30.0.
    bench.bus().sensor(bench.ds18b20)->setTemperature(30.0);
    // Frames are cleared so the later checks see only the read loop. The clock keeps running,
    // hence converted.
    bench.device.clearFrames();
    const qint64 converted = bench.elapsedMs();

    QVERIFY(readEachScratchpad(bench.station, bench.list));
    QCOMPARE(bench.list.events, kEveryRowSelectedAndRendered);
    // The values of the last conversion, read without waiting.
    QCOMPARE(bench.temperatures(), (QStringList{"21.50 °C", QString(), "?????", "25.00 °C"}));
    QCOMPARE(bench.elapsedMs(), converted);
    QVERIFY(!bench.device.frames().contains(Frame{'W', onewire::kConvertT}));
    // One bus check up front, then row 0's MATCH ROM opening with its own V, T, P and W.
    QVERIFY(bench.device.commandLetters().startsWith("VTPVTPW"));
}

void TestMeasuringLoops::readEachScratchpadAfterAFailedBusCheckChangesNothing() {
    LoopBench bench;
    bench.device.setFault(DeviceFault::Shorted, true);
    bench.table().SLAVE_TEMPERATURE[0] = QStringLiteral("20.00 °C");
    const QList<SlaveTable::Column> before = tableColumns(bench.table());

    // The shorted check stops after V and T, and the loop returns false without touching the
    // table.
    QVERIFY(!readEachScratchpad(bench.station, bench.list));
    QCOMPARE(bench.messages.texts, QStringList{"Kurzschluss gegen GND ?"});
    QCOMPARE(bench.device.commandLetters(), QByteArray("VT"));
    QVERIFY(tableColumns(bench.table()) == before);
    QCOMPARE(bench.list.events, QStringList());
}

void TestMeasuringLoops::programEndingStopsTheLoop() {
    LoopBench bench;
    bench.table().SLAVE_TEMPERATURE[2] = QStringLiteral("old");
    // The program is asked to end half-way through row 2's conversion second.
    int conversions = 0;
    // Counts CONVERT T frames. The second is row 2's, and the end is scheduled 500 ms into its
    // one-second wait.
    bench.device.onFrame = [&](const Frame& frame) {
        if (frame == Frame{'W', onewire::kConvertT} && ++conversions == 2)
            bench.clock.schedule(bench.clock.now() + std::chrono::milliseconds(500),
                                 [&] { bench.link().requestEnd(); });
    };

    measureEachSlave(bench.station, bench.list);
    // Row 2 is selected but never rendered, and its old temperature stays, since the loop stops
    // inside its conversion.
    QCOMPARE(bench.list.events, (QStringList{"select 0", "render", "select 2"}));
    QCOMPARE(bench.temperatures(), (QStringList{"21.50 °C", QString(), "old", QString()}));
    // Nothing went on the bus after the conversion that was running, and its second was cut.
    QCOMPARE(bench.device.frames().constLast(), (Frame{'W', onewire::kConvertT}));
    // 1000 ms for row 0 plus the 500 ms of row 2 before the end was asked.
    QCOMPARE(bench.elapsedMs(), 1500);
    QCOMPARE(bench.messages.texts, QStringList());
}

QTEST_GUILESS_MAIN(TestMeasuringLoops)
#include "tst_measuring_loops.moc"
