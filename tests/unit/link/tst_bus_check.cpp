/*
 * Runs the bus check on a simulated station, one table row per way it can end. Each row sets up
 * the bench, then compares what BUS_CHECK returns, the messages shown, the command letters the
 * device received, the simulated time used and whether the port is open. checkBus runs over the
 * same rows and must return the BusCheckResult matching the 1/0 answer and the same messages. A
 * separate test opens the port first and then makes any reopen fail, so a check that reopens the
 * port would not return 1.
 */
#include "SimStation.h"
#include "link/BusCheck.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;

namespace {

// Each value names one bench setup that arrange() applies before the check runs.
enum class Chain {
    Ready,
    PortMissing,
    Silent,
    Shorted,
    NoPresence,
    NoSlave,
    Vanished,
    SilentFromLineTest,
    SilentAtReset,
    Ending,
};

} // namespace

Q_DECLARE_METATYPE(Chain)

namespace {

// Every chain except NoSlave adds one sensor, so NoSlave differs from Ready only in having an
// empty bus. A failing QVERIFY in this void helper returns only from arrange, so each caller must
// test QTest::currentTestFailed() afterwards.
void arrange(SimStation& bench, Chain chain) {
    if (chain != Chain::NoSlave)
        bench.bus().addSensor(sim::romCode(0x28, 0x1234), 21.0);
    switch (chain) {
    case Chain::Ready:
    case Chain::NoSlave:
        break;
    case Chain::PortMissing:
        bench.port.setOpenablePorts(QSet<int>{2});
        break;
    case Chain::Silent:
        bench.device.setFault(DeviceFault::Silent, true);
        break;
    case Chain::Shorted:
        bench.device.setFault(DeviceFault::Shorted, true);
        break;
    case Chain::NoPresence:
        bench.device.setFault(DeviceFault::NoPresence, true);
        break;
    case Chain::Vanished:
        // The port is opened here before the device vanishes, so the row expects the port still
        // open and no letters sent.
        QVERIFY(bench.port.open());
        bench.port.setVanished(true);
        break;
    case Chain::SilentFromLineTest:
    case Chain::SilentAtReset:
        // The hook keeps bench by reference and chain by value. It turns the device silent when
        // the frame carries 'P' for SilentAtReset and 'T' otherwise. The rows show that the frame
        // which triggers the hook goes unanswered: the sent letters end at that letter and one
        // 1000 ms timeout passes.
        bench.device.onFrame = [&bench, chain](const sim::Frame& frame) {
            if (frame.command == (chain == Chain::SilentAtReset ? 'P' : 'T'))
                bench.device.setFault(DeviceFault::Silent, true);
        };
        break;
    case Chain::Ending:
        // The end is requested before the check starts, so the row expects no frame, no time and
        // no message.
        bench.link().requestEnd();
        break;
    }
}

} // namespace

class TestBusCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachFailingStepTellsAndStops_data();
    void eachFailingStepTellsAndStops();
    void resultNamesTheFailingLink_data();
    void resultNamesTheFailingLink();
    void openPortIsNotReopened();
};

void TestBusCheck::eachFailingStepTellsAndStops_data() {
    QTest::addColumn<Chain>("chain");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<BusCheckResult>("kind");

    // Only the ready row expects 1; every other row expects 0 together with its message.
    QTest::newRow("ready") << Chain::Ready << 1 << "" << QByteArray("VTP") << 0 << true
                           << BusCheckResult::Ready;
    QTest::newRow("port cannot be opened")
        << Chain::PortMissing << 0 << "COM PORT kann nicht geöffnet werden" << QByteArray() << 0
        << false << BusCheckResult::PortNotOpen;
    QTest::newRow("interface silent")
        << Chain::Silent << 0 << "INTERFACE antwortet nicht !" << QByteArray("V") << 1000 << true
        << BusCheckResult::InterfaceSilent;
    QTest::newRow("line shorted") << Chain::Shorted << 0 << "Kurzschluss gegen GND ?"
                                  << QByteArray("VT") << 0 << true << BusCheckResult::Shorted;
    QTest::newRow("no presence pulse")
        << Chain::NoPresence << 0 << "SLAVE antwortet nicht !" << QByteArray("VTP") << 0 << true
        << BusCheckResult::NoPresence;
    QTest::newRow("no slave on the bus")
        << Chain::NoSlave << 0 << "SLAVE antwortet nicht !" << QByteArray("VTP") << 0 << true
        << BusCheckResult::NoPresence;
    // A step without an answer tells of the interface, whichever step it is: silence is no
    // short and no presence pulse.
    QTest::newRow("device vanished after opening")
        << Chain::Vanished << 0 << "INTERFACE antwortet nicht !" << QByteArray() << 0 << true
        << BusCheckResult::InterfaceSilent;
    QTest::newRow("interface falls silent at the line test")
        << Chain::SilentFromLineTest << 0 << "INTERFACE antwortet nicht !" << QByteArray("VT")
        << 1000 << true << BusCheckResult::InterfaceSilent;
    QTest::newRow("interface falls silent at the reset")
        << Chain::SilentAtReset << 0 << "INTERFACE antwortet nicht !" << QByteArray("VTP") << 1000
        << true << BusCheckResult::InterfaceSilent;
    // Nothing is told on the way out.
    QTest::newRow("program ending")
        << Chain::Ending << 0 << "" << QByteArray() << 0 << true << BusCheckResult::Ending;
}

void TestBusCheck::eachFailingStepTellsAndStops() {
    QFETCH(Chain, chain);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QByteArray, sent);
    QFETCH(int, elapsedMs);
    QFETCH(bool, portOpen);

    SimStation bench;
    arrange(bench, chain);
    // Stop here if arrange's QVERIFY failed, so the check never runs on a bench that was only
    // partly set up.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(BUS_CHECK(bench.link(), bench.messages), quint8(result));
    QCOMPARE(bench.messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(bench.device.commandLetters(), sent);
    // Only rows in which a step waits for an answer that never comes expect 1000 ms; all other
    // rows expect no time at all.
    QCOMPARE(bench.elapsedMs(), elapsedMs);
    QCOMPARE(bench.port.isOpen(), portOpen);
}

void TestBusCheck::resultNamesTheFailingLink_data() {
    // Reuses the same rows. This test fetches only chain, result, message and kind and ignores the
    // other columns.
    eachFailingStepTellsAndStops_data();
}

void TestBusCheck::resultNamesTheFailingLink() {
    QFETCH(Chain, chain);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(BusCheckResult, kind);

    SimStation bench;
    arrange(bench, chain);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(checkBus(bench.link(), bench.messages), kind);
    // The windows' answer and message stay what they were.
    QCOMPARE(kind == BusCheckResult::Ready, result == 1);
    QCOMPARE(bench.messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
}

void TestBusCheck::openPortIsNotReopened() {
    SimStation bench;
    // A ROM-only slave is enough to give the check its presence pulse.
    bench.bus().addRomOnly(sim::romCode(0x01, 7));
    QVERIFY(bench.port.open());
    // Only the open port would work: a reopen on this number would fail.
    bench.port.setOpenablePorts(QSet<int>{});
    QCOMPARE(BUS_CHECK(bench.link(), bench.messages), quint8(1));
    QVERIFY(bench.messages.texts.isEmpty());
}

QTEST_GUILESS_MAIN(TestBusCheck)
#include "tst_bus_check.moc"
