#include "registry/SlaveTable.h"

#include <QTest>

using namespace quentaris;

class TestSlaveTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowIsInUseByItsRomTextAlone();
    void emptyingAColumnReachesRow1000AndNoOtherColumn();
    void firstFreeRow();
};

void TestSlaveTable::rowIsInUseByItsRomTextAlone() {
    SlaveTable table;
    table.SLAVE_ROM[3] = QStringLiteral("9A06050403020128");
    table.SLAVE_ROM[1000] = QStringLiteral("kein Hex-Text");
    // The other columns do not count.
    table.SLAVE_FAMILY[1] = QStringLiteral("DS18B20  <grün>");
    table.SLAVE_SCRATCHPAD[2] = QStringLiteral("1C100CFF7F464B0550");
    table.SLAVE_COMMENT[4] = QStringLiteral("Keller");
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        QCOMPARE(table.inUse(row), row == 3 || row == 1000);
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
