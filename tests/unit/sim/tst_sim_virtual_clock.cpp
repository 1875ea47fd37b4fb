#include "sim/VirtualClock.h"

#include <QTest>
#include <QTimer>

using namespace quentaris::sim;
using namespace std::chrono_literals;

class SimVirtualClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAtZeroAndMovesOnlyWhenWaited();
    void callbacksRunAtTheirTimeInOrder();
    void wakeFromACallbackEndsTheWaitAtItsTime();
    void pendingEventThatWakesEndsTheWaitAtOnce();
    void neverGoesBack();
    void callbackPastItsTimeRunsWithoutGoingBack();
};

void SimVirtualClockTest::startsAtZeroAndMovesOnlyWhenWaited() {
    VirtualClock clock;
    QCOMPARE(clock.now(), 0ns);
    QTest::qWait(5);
    QCOMPARE(clock.now(), 0ns);
    clock.waitUntil(1s);
    QCOMPARE(clock.now(), 1s);
}

void SimVirtualClockTest::callbacksRunAtTheirTimeInOrder() {
    VirtualClock clock;
    QList<std::pair<QString, VirtualClock::Duration>> ran;
    const auto note = [&](const QString& name) {
        return [&, name] { ran.append({name, clock.now()}); };
    };
    clock.schedule(1500ms, note(QStringLiteral("late")));
    clock.schedule(200ms, note(QStringLiteral("first")));
    clock.schedule(200ms, note(QStringLiteral("second")));
    clock.waitUntil(1s);
    QCOMPARE(ran, (QList<std::pair<QString, VirtualClock::Duration>>{
                      {QStringLiteral("first"), 200ms}, {QStringLiteral("second"), 200ms}}));
    QCOMPARE(clock.now(), 1s);
    QCOMPARE(clock.scheduledCount(), 1);
    clock.waitUntil(2s);
    QCOMPARE(ran.last(),
             (std::pair<QString, VirtualClock::Duration>{QStringLiteral("late"), 1500ms}));
    QCOMPARE(clock.now(), 2s);
}

void SimVirtualClockTest::wakeFromACallbackEndsTheWaitAtItsTime() {
    VirtualClock clock;
    bool laterRan = false;
    clock.schedule(300ms, [&] { clock.wake(); });
    clock.schedule(600ms, [&] { laterRan = true; });
    clock.waitUntil(1s);
    QCOMPARE(clock.now(), 300ms);
    QVERIFY(!laterRan);
    // The wake is used up: the next wait runs on.
    clock.waitUntil(1s);
    QVERIFY(laterRan);
    QCOMPARE(clock.now(), 1s);
}

void SimVirtualClockTest::pendingEventThatWakesEndsTheWaitAtOnce() {
    VirtualClock clock;
    bool callbackRan = false;
    clock.schedule(100ms, [&] { callbackRan = true; });
    QTimer::singleShot(0, this, [&] { clock.wake(); });
    clock.waitUntil(1s);
    QCOMPARE(clock.now(), 0ns);
    QVERIFY(!callbackRan);
}

void SimVirtualClockTest::neverGoesBack() {
    VirtualClock clock;
    clock.waitUntil(2s);
    clock.waitUntil(1s);
    QCOMPARE(clock.now(), 2s);
}

void SimVirtualClockTest::callbackPastItsTimeRunsWithoutGoingBack() {
    VirtualClock clock;
    clock.waitUntil(2s);
    VirtualClock::Duration seen{-1};
    clock.schedule(1s, [&] { seen = clock.now(); });
    clock.waitUntil(2s);
    QCOMPARE(seen, 2s);
}

QTEST_GUILESS_MAIN(SimVirtualClockTest)
#include "tst_sim_virtual_clock.moc"
