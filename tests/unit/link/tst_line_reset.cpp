#include "SimStation.h"
#include "link/LineReset.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;
using sim::Frame;

class TestLineReset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineIsHeldLowForOneSecond_data();
    void lineIsHeldLowForOneSecond();
};

void TestLineReset::lineIsHeldLowForOneSecond_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QList<qint64>>("frameTimesMs");
    QTest::addColumn<int>("elapsedMs");

    QTest::newRow("interface answers") << false << QList<qint64>{0, 1000} << 1000;
    // Each unanswered frame costs its second of waiting on top of the reset's.
    QTest::newRow("interface silent") << true << QList<qint64>{0, 2000} << 3000;
}

void TestLineReset::lineIsHeldLowForOneSecond() {
    QFETCH(bool, silent);
    QFETCH(QList<qint64>, frameTimesMs);
    QFETCH(int, elapsedMs);

    SimStation bench;
    bench.device.setFault(DeviceFault::Silent, silent);
    QList<qint64> times;
    bench.device.onFrame = [&](const Frame&) { times.append(bench.elapsedMs()); };

    resetBusLine(bench.link(), bench.messages);
    QCOMPARE(bench.device.frames(), (QList<Frame>{{'L', 0}, {'S', 0}}));
    QCOMPARE(times, frameTimesMs);
    QCOMPARE(bench.elapsedMs(), elapsedMs);
    // No bus check and no message.
    QCOMPARE(bench.messages.texts, QStringList());
}

QTEST_GUILESS_MAIN(TestLineReset)
#include "tst_line_reset.moc"
