/*
 * Tests one command transaction on the simulated link. The timing of each SEND_COMMAND is measured
 * on the bench's simulated clock, including the one-second answer timeout. Other tests check that
 * stray bytes are drained before a frame is sent, that a closed port is opened on demand, which
 * LinkError each failure gives, that a transaction started during a wait is refused, and how
 * answering() follows the last transaction. The waits (WAIT_ONE_SECOND and wait) must keep the Qt
 * event loop running and must stop early once requestEnd() is called.
 */
#include "SimStation.h"
#include "link/BusCommands.h"
#include "sim/RomCode.h"

#include <QTest>
#include <QTimer>

using namespace quentaris;
using namespace quentaris::testing;
using namespace std::chrono_literals;
using sim::DeviceFault;

Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

// The answer byte as two hex digits, or what stopped the transaction.
QString outcomeText(const LinkAnswer& answer) {
    // A successful answer becomes two upper-case hex digits, padded by rightJustified: 0x56 gives
    // "56" and 0x5 gives "05". Every error other than TimedOut reads "failed", so rows can only
    // tell a timeout apart from other errors.
    if (answer.ok())
        return QString::number(answer.byte(), 16).toUpper().rightJustified(2, u'0');
    return answer.error() == LinkError::TimedOut ? QStringLiteral("timed out")
                                                 : QStringLiteral("failed");
}

} // namespace

class TestCommandLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void silentInterfaceTimesOutAfterOneSecond();
    void answerZeroComesAtOnce();
    void answerTimingAroundTheTimeout_data();
    void answerTimingAroundTheTimeout();
    void waitingBytesAreDrainedNeverReturned();
    void lateAnswerWaitingBeforeTheNextFrameIsDrained();
    void firstOfTwoAnswerBytesIsTaken();
    void bytesGoOnTheWireUnchanged_data();
    void bytesGoOnTheWireUnchanged();
    void closedPortIsOpenedFirst();
    void portThatCannotOpenIsAnErrorAndNothingIsWritten();
    void vanishedDeviceIsAnErrorNotAnAnswer();
    void transactionDuringAWaitIsRefused();
    void answeringFollowsTheLastTransaction_data();
    void answeringFollowsTheLastTransaction();
    void endingCutsTheWaitShortAndRefusesMore();
    void waitOneSecondKeepsEventsRunning();
    void waitLastsItsDurationWithEventsRunning_data();
    void waitLastsItsDurationWithEventsRunning();
    void endingCutsAnyWaitShort();
};

void TestCommandLink::silentInterfaceTimesOutAfterOneSecond() {
    SimStation bench;
    bench.device.setFault(DeviceFault::Silent, true);
    // A silent device receives exactly one 'V' frame and the link waits the full 1000 ms. is(0) is
    // false as well, so a failed answer never reads as a zero byte.
    const LinkAnswer answer = bench.link().SEND_COMMAND(bus::kEcho, 0);
    QVERIFY(!answer.ok());
    QVERIFY(!answer.is(0));
    QCOMPARE(answer.error(), LinkError::TimedOut);
    QCOMPARE(bench.elapsedMs(), 1000);
    QCOMPARE(bench.device.commandLetters(), QByteArray("V"));
}

void TestCommandLink::answerZeroComesAtOnce() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    // The presence answer comes back without waiting: elapsed time 0.
    const LinkAnswer answer = bench.link().SEND_COMMAND(bus::kResetPresence, 0);
    QVERIFY(answer.is(bus::kPresence));
    QCOMPARE(bench.elapsedMs(), 0);
}

void TestCommandLink::answerTimingAroundTheTimeout_data() {
    QTest::addColumn<std::chrono::milliseconds>("delay");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("elapsedMs");
    // An answer delayed 999 ms is taken at 999 ms. An answer delayed 1001 ms times out at 1000, so
    // elapsed time never goes past the one-second limit.
    QTest::newRow("just before the second") << 999ms << "56" << 999;
    // The wait's last pass still takes a byte that came as the second ran out.
    QTest::newRow("exactly at the second") << 1000ms << "56" << 1000;
    QTest::newRow("after the second") << 1001ms << "timed out" << 1000;
}

void TestCommandLink::answerTimingAroundTheTimeout() {
    QFETCH(std::chrono::milliseconds, delay);
    QFETCH(QString, outcome);
    QFETCH(int, elapsedMs);
    SimStation bench;
    bench.port.setAnswerDelay(delay);
    QCOMPARE(outcomeText(bench.link().SEND_COMMAND(bus::kEcho, 0)), outcome);
    QCOMPARE(bench.elapsedMs(), elapsedMs);
}

void TestCommandLink::waitingBytesAreDrainedNeverReturned() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    QVERIFY(bench.port.open());
    // Noise waits on the port before each command. Each answer is still the device's own byte, and
    // nothing remains unread afterwards, so the link drains stray bytes and never returns them as
    // an answer.
    bench.port.injectNoise(QByteArray("\x00\x56", 2));
    QVERIFY(bench.link().SEND_COMMAND(bus::kLineTest, 0).is(bus::kLineFree));
    bench.port.injectNoise(QByteArray(1, '\x01'));
    QVERIFY(bench.link().SEND_COMMAND(bus::kResetPresence, 0).is(bus::kPresence));
    QCOMPARE(bench.port.bytesWaiting(), 0);
}

void TestCommandLink::lateAnswerWaitingBeforeTheNextFrameIsDrained() {
    SimStation bench;
    // A 1500 ms delay misses the 1000 ms timeout. The one-second wait lets the late byte arrive,
    // and the next command still gets its own answer.
    bench.port.setAnswerDelay(1500ms);
    QCOMPARE(bench.link().SEND_COMMAND(bus::kEcho, 0).error(), LinkError::TimedOut);
    bench.port.setAnswerDelay(0ms);
    bench.link().WAIT_ONE_SECOND(); // the late 'V' arrives meanwhile
    QCOMPARE(bench.port.bytesWaiting(), 1);
    QVERIFY(bench.link().SEND_COMMAND(bus::kLineTest, 0).is(bus::kLineFree));
}

void TestCommandLink::firstOfTwoAnswerBytesIsTaken() {
    SimStation bench;
    // ExtraByte makes the device answer with two bytes. The first is taken, and the second must
    // not become the answer to the following line test.
    bench.device.setFault(DeviceFault::ExtraByte, true);
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer));
    QVERIFY(bench.link().SEND_COMMAND(bus::kLineTest, 0).is(bus::kLineFree));
}

void TestCommandLink::bytesGoOnTheWireUnchanged_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("parameter");
    // Boundary values and '*' for both bytes. Each frame must reach the device with both bytes
    // exactly as given.
    QTest::newRow("parameter 00h") << int('W') << 0x00;
    QTest::newRow("parameter 80h") << int('W') << 0x80;
    QTest::newRow("parameter FFh") << int('W') << 0xFF;
    QTest::newRow("parameter is the frame start") << int('W') << int('*');
    QTest::newRow("command 00h") << 0x00 << 0x00;
    QTest::newRow("command 80h") << 0x80 << 0x7F;
    QTest::newRow("command FFh") << 0xFF << 0xFE;
}

void TestCommandLink::bytesGoOnTheWireUnchanged() {
    QFETCH(int, command);
    QFETCH(int, parameter);
    SimStation bench;
    QVERIFY(bench.link().SEND_COMMAND(quint8(command), quint8(parameter)).ok());
    // Exactly one frame per transaction, with no retry and no extra byte.
    QCOMPARE(bench.device.frames().size(), 1);
    QCOMPARE(bench.device.frames().first(), (sim::Frame{quint8(command), quint8(parameter)}));
}

void TestCommandLink::closedPortIsOpenedFirst() {
    SimStation bench;
    QVERIFY(!bench.port.isOpen());
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer));
    QVERIFY(bench.port.isOpen());
}

void TestCommandLink::portThatCannotOpenIsAnErrorAndNothingIsWritten() {
    SimStation bench;
    // An empty set of openable ports makes the open fail: OpenFailed, no frame written and no time
    // spent.
    bench.port.setOpenablePorts(QSet<int>{});
    const LinkAnswer answer = bench.link().SEND_COMMAND(bus::kEcho, 0);
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error(), LinkError::OpenFailed);
    QVERIFY(bench.device.frames().isEmpty());
    QCOMPARE(bench.elapsedMs(), 0);
}

void TestCommandLink::vanishedDeviceIsAnErrorNotAnAnswer() {
    SimStation bench;
    // The first echo opens the port. A vanished device then fails the write itself, which reports
    // WriteFailed instead of a timeout.
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).ok());
    bench.port.setVanished(true);
    const LinkAnswer answer = bench.link().SEND_COMMAND(bus::kEcho, 0);
    QVERIFY(!answer.ok());
    QCOMPARE(answer.error(), LinkError::WriteFailed);
}

void TestCommandLink::transactionDuringAWaitIsRefused() {
    SimStation bench;
    bench.device.setFault(DeviceFault::Silent, true);
    std::optional<LinkAnswer> nested;
    // The nested call runs at 500 ms, inside the first command's one-second wait. It returns Busy
    // without writing anything, so the device sees only 'T'.
    bench.clock.schedule(500ms, [&] { nested = bench.link().SEND_COMMAND(bus::kEcho, 0); });
    QCOMPARE(bench.link().SEND_COMMAND(bus::kLineTest, 0).error(), LinkError::TimedOut);
    QVERIFY(nested.has_value());
    QVERIFY(!nested->ok());
    QCOMPARE(nested->error(), LinkError::Busy);
    QCOMPARE(bench.device.commandLetters(), QByteArray("T"));
    // Once the first has ended, the link serves again.
    bench.device.setFault(DeviceFault::Silent, false);
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).ok());
}

namespace {

enum class Interface { Answers, Silent, Vanished, Closed };

} // namespace

Q_DECLARE_METATYPE(Interface)

void TestCommandLink::answeringFollowsTheLastTransaction_data() {
    QTest::addColumn<Interface>("second");
    QTest::addColumn<bool>("answering");
    QTest::newRow("answered again") << Interface::Answers << true;
    QTest::newRow("fell silent") << Interface::Silent << false;
    QTest::newRow("device went away") << Interface::Vanished << false;
    // Closed under the link after its answer: nothing more can come.
    QTest::newRow("port closed") << Interface::Closed << false;
}

void TestCommandLink::answeringFollowsTheLastTransaction() {
    QFETCH(Interface, second);
    QFETCH(bool, answering);
    SimStation bench;
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).ok());
    QVERIFY(bench.link().answering());

    // Each row changes only its own condition. Closed closes the port instead of sending a second
    // command.
    bench.device.setFault(DeviceFault::Silent, second == Interface::Silent);
    bench.port.setVanished(second == Interface::Vanished);
    if (second != Interface::Closed)
        bench.link().SEND_COMMAND(bus::kEcho, 0);
    else
        bench.port.close();
    QCOMPARE(bench.link().answering(), answering);

    // One answer later the interface counts as reachable again.
    bench.device.setFault(DeviceFault::Silent, false);
    bench.port.setVanished(false);
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).ok());
    QVERIFY(bench.link().answering());
}

void TestCommandLink::endingCutsTheWaitShortAndRefusesMore() {
    SimStation bench;
    bench.device.setFault(DeviceFault::Silent, true);
    // The end request at 300 ms cuts the one-second wait short. The cut command and every command
    // after it report Ending, and the device keeps its single frame.
    bench.clock.schedule(300ms, [&] { bench.link().requestEnd(); });
    const LinkAnswer cut = bench.link().SEND_COMMAND(bus::kEcho, 0);
    QVERIFY(!cut.ok());
    QCOMPARE(cut.error(), LinkError::Ending);
    QCOMPARE(bench.elapsedMs(), 300);
    QCOMPARE(bench.link().SEND_COMMAND(bus::kEcho, 0).error(), LinkError::Ending);
    QCOMPARE(bench.device.frames().size(), 1);
    // A pause asked for after the end passes no time, but still lets events run.
    bool timerRan = false;
    // A zero-delay timer runs only if the wait processes events, so timerRan shows that the event
    // loop ran.
    QTimer::singleShot(0, [&] { timerRan = true; });
    bench.link().WAIT_ONE_SECOND();
    QVERIFY(timerRan);
    QCOMPARE(bench.elapsedMs(), 300);
}

void TestCommandLink::waitOneSecondKeepsEventsRunning() {
    SimStation bench;
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    bench.link().WAIT_ONE_SECOND();
    QVERIFY(timerRan);
    // The wait moves the simulated clock by exactly 1000 ms and sends nothing to the device.
    QCOMPARE(bench.elapsedMs(), 1000);
    QVERIFY(bench.device.frames().isEmpty());
}

void TestCommandLink::waitLastsItsDurationWithEventsRunning_data() {
    QTest::addColumn<std::chrono::milliseconds>("duration");
    // Durations passed as they are; zero still has to process pending events.
    QTest::newRow("EEPROM write") << 10ms;
    QTest::newRow("9-bit conversion") << 94ms;
    QTest::newRow("12-bit conversion") << 750ms;
    QTest::newRow("nothing: events still run") << 0ms;
}

void TestCommandLink::waitLastsItsDurationWithEventsRunning() {
    QFETCH(std::chrono::milliseconds, duration);
    SimStation bench;
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    // Simulated time must equal the requested duration, and no frame is sent.
    bench.link().wait(duration);
    QVERIFY(timerRan);
    QCOMPARE(bench.elapsedMs(), duration.count());
    QVERIFY(bench.device.frames().isEmpty());
}

void TestCommandLink::endingCutsAnyWaitShort() {
    SimStation bench;
    // The end request at 40 ms stops the 750 ms wait at 40 ms.
    bench.clock.schedule(40ms, [&] { bench.link().requestEnd(); });
    bench.link().wait(750ms);
    QCOMPARE(bench.elapsedMs(), 40);
}

QTEST_GUILESS_MAIN(TestCommandLink)
#include "tst_command_link.moc"
