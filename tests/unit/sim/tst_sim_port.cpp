#include "SimulatedBench.h"

#include <QSignalSpy>
#include <QTest>

using namespace quentaris::sim;
using namespace std::chrono_literals;
using quentaris::testing::bytesOf;

namespace {

const QByteArray kEchoFrame = bytesOf({'*', 'V', 0});

} // namespace

class SimPortTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsClosedOnPortOne();
    void closedPortRefusesIo();
    void portNumberChangesOnlyWhileClosed_data();
    void portNumberChangesOnlyWhileClosed();
    void onlyOpenablePortsOpen();
    void settingsFollowTheBaudRate_data();
    void settingsFollowTheBaudRate();
    void breakDropsTheFrameInProgress();
    void breakNeedsAnOpenPort();
    void answerArrivesOnFlushWithSignal();
    void closingDropsQueuedAndWaitingBytes();
    void lateAnswerComesAfterTheTimeout();
    void lateAnswerArrivingWhileClosedIsLost();
    void noiseWaitsBeforeTheNextFrame();
    void vanishedDeviceFailsIoButKeepsState();
};

void SimPortTest::startsClosedOnPortOne() {
    VirtualClock clock;
    BusInterface device;
    SimulatedPort port(device, clock);
    QVERIFY(!port.isOpen());
    QCOMPARE(port.portNumber(), 1);
    QCOMPARE(port.bytesWaiting(), 0);
}

void SimPortTest::closedPortRefusesIo() {
    VirtualClock clock;
    BusInterface device;
    SimulatedPort port(device, clock);
    QVERIFY(!port.write(kEchoFrame));
    QVERIFY(!port.flush());
    QVERIFY(!port.read());
    QVERIFY(device.frames().isEmpty());
}

void SimPortTest::portNumberChangesOnlyWhileClosed_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("closed, number 7") << false << 7 << true;
    QTest::newRow("closed, number 0") << false << 0 << false;
    QTest::newRow("closed, negative") << false << -3 << false;
    QTest::newRow("open") << true << 7 << false;
}

void SimPortTest::portNumberChangesOnlyWhileClosed() {
    QFETCH(bool, open);
    QFETCH(int, number);
    QFETCH(bool, accepted);
    VirtualClock clock;
    BusInterface device;
    SimulatedPort port(device, clock);
    if (open)
        QVERIFY(port.open());
    QCOMPARE(port.setPortNumber(number), accepted);
    QCOMPARE(port.portNumber(), accepted ? number : 1);
}

void SimPortTest::onlyOpenablePortsOpen() {
    VirtualClock clock;
    BusInterface device;
    SimulatedPort port(device, clock);
    port.setOpenablePorts(QSet<int>{3});
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QVERIFY(port.setPortNumber(3));
    QVERIFY(port.open());
    port.close();
    port.setOpenablePorts(std::nullopt);
    QVERIFY(port.setPortNumber(12));
    QVERIFY(port.open());
}

void SimPortTest::settingsFollowTheBaudRate_data() {
    QTest::addColumn<std::optional<qint32>>("baud");
    QTest::addColumn<QString>("settings");
    QTest::newRow("never set: the bus interface's") << std::optional<qint32>() << "4800,n,8,1";
    QTest::newRow("a DS2480B's") << std::optional<qint32>(9600) << "9600,n,8,1";
    QTest::newRow("fast") << std::optional<qint32>(115200) << "115200,n,8,1";
}

void SimPortTest::settingsFollowTheBaudRate() {
    QFETCH(std::optional<qint32>, baud);
    QFETCH(QString, settings);
    VirtualClock clock;
    BusInterface device;
    SimulatedPort port(device, clock);
    if (baud)
        QVERIFY(port.setBaudRate(*baud));
    QCOMPARE(port.settings(), settings);
}

void SimPortTest::breakDropsTheFrameInProgress() {
    quentaris::testing::SimulatedBench bench;
    bench.port.write(kEchoFrame.left(2));
    bench.port.flush();
    QVERIFY(bench.port.sendBreak());
    // The frame's last byte now stands outside any frame; the next frame is whole.
    bench.port.write(kEchoFrame.mid(2) + kEchoFrame);
    bench.port.flush();
    QCOMPARE(bench.port.read(), QByteArray("V"));
    QCOMPARE(bench.device.transactions(), 1);
}

void SimPortTest::breakNeedsAnOpenPort() {
    quentaris::testing::SimulatedBench bench;
    bench.port.setVanished(true);
    QVERIFY(!bench.port.sendBreak());
    bench.port.setVanished(false);
    bench.port.close();
    QVERIFY(!bench.port.sendBreak());
}

void SimPortTest::answerArrivesOnFlushWithSignal() {
    quentaris::testing::SimulatedBench bench;
    QSignalSpy arrived(&bench.port, &quentaris::SerialPort::bytesArrived);
    QVERIFY(bench.port.write(kEchoFrame.left(2)));
    QVERIFY(bench.port.write(kEchoFrame.mid(2)));
    // Written bytes wait in the port until they are flushed.
    QCOMPARE(arrived.count(), 0);
    QVERIFY(bench.device.frames().isEmpty());
    QVERIFY(bench.port.flush());
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(bench.port.bytesWaiting(), 1);
    QCOMPARE(bench.port.read(), QByteArray("V"));
    QCOMPARE(bench.port.bytesWaiting(), 0);
}

void SimPortTest::closingDropsQueuedAndWaitingBytes() {
    quentaris::testing::SimulatedBench bench;
    bench.port.write(kEchoFrame);
    bench.port.flush();
    bench.port.write(kEchoFrame);
    bench.port.close();
    QCOMPARE(bench.port.bytesWaiting(), 0);
    QVERIFY(bench.port.open());
    QCOMPARE(bench.port.bytesWaiting(), 0);
    QVERIFY(bench.port.flush());
    QCOMPARE(bench.device.commandLetters(), QByteArray("V"));
}

void SimPortTest::lateAnswerComesAfterTheTimeout() {
    quentaris::testing::SimulatedBench bench;
    bench.port.setAnswerDelay(SimulatedPort::kLateAnswer);
    QSignalSpy arrived(&bench.port, &quentaris::SerialPort::bytesArrived);
    bench.port.write(kEchoFrame);
    bench.port.flush();
    QCOMPARE(bench.port.bytesWaiting(), 0);
    bench.clock.waitUntil(1s);
    QCOMPARE(bench.port.bytesWaiting(), 0);
    QCOMPARE(bench.clock.now(), 1s);
    bench.clock.waitUntil(2s);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(bench.port.read(), QByteArray("V"));
}

void SimPortTest::lateAnswerArrivingWhileClosedIsLost() {
    quentaris::testing::SimulatedBench bench;
    bench.port.setAnswerDelay(SimulatedPort::kLateAnswer);
    bench.port.write(kEchoFrame);
    bench.port.flush();
    bench.port.close();
    bench.clock.waitUntil(2s);
    QVERIFY(bench.port.open());
    QCOMPARE(bench.port.bytesWaiting(), 0);
}

void SimPortTest::noiseWaitsBeforeTheNextFrame() {
    quentaris::testing::SimulatedBench bench;
    QSignalSpy arrived(&bench.port, &quentaris::SerialPort::bytesArrived);
    bench.port.injectNoise(bytesOf({0x00, 'V', 0xFF}));
    QCOMPARE(arrived.count(), 1);
    bench.port.write(kEchoFrame);
    bench.port.flush();
    QCOMPARE(bench.port.read(), bytesOf({0x00, 'V', 0xFF, 'V'}));
    // The noise came from the line, not from the host: the device saw one frame.
    QCOMPARE(bench.device.commandLetters(), QByteArray("V"));

    bench.port.close();
    bench.port.injectNoise("xyz");
    QVERIFY(bench.port.open());
    QCOMPARE(bench.port.bytesWaiting(), 0);
}

void SimPortTest::vanishedDeviceFailsIoButKeepsState() {
    quentaris::testing::SimulatedBench bench;
    bench.port.write(kEchoFrame);
    bench.port.flush();
    bench.port.setVanished(true);
    QVERIFY(bench.port.isOpen());
    QVERIFY(!bench.port.read());
    QVERIFY(!bench.port.write(kEchoFrame));
    QVERIFY(!bench.port.flush());
    QCOMPARE(bench.port.portNumber(), 1);
    bench.port.close();
    QVERIFY(!bench.port.open());
    QVERIFY(!bench.port.isOpen());
    QCOMPARE(bench.device.commandLetters(), QByteArray("V"));

    bench.port.setVanished(false);
    QVERIFY(bench.port.open());
    QVERIFY(bench.port.write(kEchoFrame));
    QVERIFY(bench.port.flush());
    QCOMPARE(bench.port.read(), QByteArray("V"));
}

QTEST_GUILESS_MAIN(SimPortTest)
#include "tst_sim_port.moc"
