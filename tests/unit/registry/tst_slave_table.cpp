#include "registry/SlaveTable.h"

#include <QTest>

using namespace quentaris;

class TestSlaveTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsEmpty();
    void emptyingAColumnReachesRow1000AndNoOtherColumn();
    void firstFreeRow();
};

void TestSlaveTable::startsEmpty() {
    const SlaveTable table;
    QCOMPARE(table.SLAVE_COUNT, 0);
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        QVERIFY(!table.inUse(row));
}

void TestSlaveTable::emptyingAColumnReachesRow1000AndNoOtherColumn() {
    SlaveTable table;
    table.SLAVE_SCRATCHPAD[0] = QStringLiteral("first");
    table.SLAVE_SCRATCHPAD[1000] = QStringLiteral("last");
    table.SLAVE_TEMPERATURE[1000] = QStringLiteral("kept");
    SlaveTable::empty(table.SLAVE_SCRATCHPAD);
    QVERIFY(table.SLAVE_SCRATCHPAD[0].isEmpty());
    QVERIFY(table.SLAVE_SCRATCHPAD[1000].isEmpty());
    QCOMPARE(table.SLAVE_TEMPERATURE[1000], QStringLiteral("kept"));
}

void TestSlaveTable::firstFreeRow() {
    SlaveTable table;
    QCOMPARE(table.firstFreeRow(), std::optional<int>(0));
    table.SLAVE_ROM.fill(QStringLiteral("9A06050403020128"));
    QCOMPARE(table.firstFreeRow(), std::nullopt);
    table.SLAVE_ROM[1000].clear();
    QCOMPARE(table.firstFreeRow(), std::optional<int>(1000));
    table.SLAVE_ROM[4].clear();
    QCOMPARE(table.firstFreeRow(), std::optional<int>(4));
}

QTEST_APPLESS_MAIN(TestSlaveTable)
#include "tst_slave_table.moc"
