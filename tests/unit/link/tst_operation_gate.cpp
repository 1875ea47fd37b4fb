#include "link/OperationGate.h"

#include <QSignalSpy>
#include <QTest>

using namespace quentaris;

namespace {

enum class Loss { ContextDestroyed, GateClosed };

} // namespace

Q_DECLARE_METATYPE(Loss)

class TestOperationGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondOperationInsideTheFirstIsRefused();
    void operationsAskedForWhileBusyRunAfterItInOrder();
    void queuedOperationsThatAreNeverRun_data();
    void queuedOperationsThatAreNeverRun();
    void postedOperationsStartFromTheEventLoop();
};

void TestOperationGate::secondOperationInsideTheFirstIsRefused() {
    OperationGate gate;
    QSignalSpy changes(&gate, &OperationGate::busyChanged);
    bool innerRan = false;
    bool innerAccepted = true;
    bool busyInside = false;

    const bool outerAccepted = gate.run([&] {
        busyInside = gate.busy();
        innerAccepted = gate.run([&] { innerRan = true; });
    });

    QVERIFY(outerAccepted);
    QVERIFY(busyInside);
    QVERIFY(!innerAccepted);
    QVERIFY(!innerRan);
    QVERIFY(!gate.busy());
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    // Free again afterwards.
    QVERIFY(gate.run([] {}));
}

void TestOperationGate::operationsAskedForWhileBusyRunAfterItInOrder() {
    OperationGate gate;
    QSignalSpy changes(&gate, &OperationGate::busyChanged);
    QStringList order;
    const auto step = [&](const QString& name) {
        return [&order, &gate, name] {
            order << name + (gate.busy() ? QString() : QStringLiteral(" outside the gate"));
        };
    };

    QVERIFY(gate.runInTurn(nullptr, [&] {
        order << QStringLiteral("first");
        QVERIFY(!gate.runInTurn(nullptr, [&] {
            step(QStringLiteral("second"))();
            // Asked for by a waiting one while it runs: after those already waiting.
            QVERIFY(!gate.runInTurn(nullptr, step(QStringLiteral("fourth"))));
        }));
        QVERIFY(!gate.runInTurn(nullptr, step(QStringLiteral("third"))));
        order << QStringLiteral("first ends");
    }));
    order << QStringLiteral("caller of the first goes on");

    // Those waiting come before anything that would run at once.
    QCOMPARE(gate.waitingCount(), 2);
    QVERIFY(gate.busy());
    QVERIFY(!gate.run(step(QStringLiteral("refused"))));
    QTRY_VERIFY(!gate.busy());
    QCOMPARE(order, (QStringList{"first", "first ends", "caller of the first goes on", "second",
                                 "third", "fourth"}));
    // Busy from the first to the last without a gap between them.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QVERIFY(gate.runInTurn(nullptr, [] {}));
}

void TestOperationGate::queuedOperationsThatAreNeverRun_data() {
    QTest::addColumn<Loss>("loss");
    QTest::newRow("whoever asked is gone") << Loss::ContextDestroyed;
    QTest::newRow("the program ends") << Loss::GateClosed;
}

void TestOperationGate::queuedOperationsThatAreNeverRun() {
    QFETCH(Loss, loss);
    OperationGate gate;
    QSignalSpy changes(&gate, &OperationGate::busyChanged);
    QStringList ran;
    auto* window = new QObject;

    QVERIFY(gate.run([&] {
        QVERIFY(!gate.runInTurn(window, [&] { ran << QStringLiteral("of the window"); }));
        QVERIFY(!gate.runInTurn(nullptr, [&] { ran << QStringLiteral("of nobody"); }));
        if (loss == Loss::ContextDestroyed)
            delete window;
        else
            gate.close();
        ran << QStringLiteral("running one");
    }));

    QTRY_VERIFY(!gate.busy());
    QCoreApplication::processEvents();
    if (loss == Loss::ContextDestroyed) {
        QCOMPARE(ran, (QStringList{"running one", "of nobody"}));
        return;
    }
    delete window;
    QCOMPARE(ran, QStringList{"running one"});
    QCOMPARE(gate.waitingCount(), 0);
    // Closed: nothing runs or waits from now on.
    QVERIFY(!gate.runInTurn(nullptr, [&] { ran << QStringLiteral("after the end"); }));
    QVERIFY(!gate.run([&] { ran << QStringLiteral("after the end"); }));
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList{"running one"});
    QVERIFY(!gate.busy());
    QCOMPARE(changes.count(), 2);
}

// A handler that posts returns before the operation (and its waits) begin, even when the gate is
// free; posted operations keep their turn behind those already waiting.
void TestOperationGate::postedOperationsStartFromTheEventLoop() {
    OperationGate gate;
    QStringList order;
    QVERIFY(gate.post(nullptr, [&] { order << QStringLiteral("first posted"); }));
    order << QStringLiteral("caller goes on");
    QVERIFY(gate.busy());
    QVERIFY(!gate.run([&] { order << QStringLiteral("refused"); }));
    QTRY_VERIFY(!gate.busy());
    QVERIFY(gate.run([&] {
        QVERIFY(!gate.runInTurn(nullptr, [&] { order << QStringLiteral("in turn"); }));
        QVERIFY(gate.post(nullptr, [&] { order << QStringLiteral("posted while running"); }));
    }));
    QTRY_VERIFY(!gate.busy());
    QCOMPARE(order,
             (QStringList{"caller goes on", "first posted", "in turn", "posted while running"}));
    gate.close();
    QVERIFY(!gate.post(nullptr, [&] { order << QStringLiteral("after the end"); }));
    QCoreApplication::processEvents();
    QCOMPARE(order.size(), 4);
}

QTEST_GUILESS_MAIN(TestOperationGate)
#include "tst_operation_gate.moc"
