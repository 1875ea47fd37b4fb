#include "link/OperationGate.h"

#include <QSignalSpy>
#include <QTest>

using namespace quentaris;

class TestOperationGate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondOperationInsideTheFirstIsRefused();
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

QTEST_GUILESS_MAIN(TestOperationGate)
#include "tst_operation_gate.moc"
