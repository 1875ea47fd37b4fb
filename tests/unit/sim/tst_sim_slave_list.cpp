#include "sim/OneWireBus.h"
#include "sim/SlaveList.h"

#include <QTest>

using namespace quentaris::sim;

class SimSlaveListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsSlaves();
    void demoBusHasEveryKindOfSlave();
    void rejectsMistakesAndAddsNothing_data();
    void rejectsMistakesAndAddsNothing();
};

void SimSlaveListTest::readsSlaves() {
    OneWireBus bus;
    QCOMPARE(addSlaves(bus, QStringLiteral("28@-10.125, 10:00000000A1C2 ,01,1A000802A85CA710@25")),
             QString());
    QCOMPARE(bus.count(), 4);
    QCOMPARE(bus.slave(0).rom(), romCode(0x28, 1));
    QCOMPARE(bus.sensor(romCode(0x28, 1))->temperature(), -10.125);
    QCOMPARE(bus.slave(1).rom(), romCode(0x10, 0xA1C2));
    QCOMPARE(bus.sensor(romCode(0x10, 0xA1C2))->temperature(), kDefaultCelsius);
    QCOMPARE(bus.slave(2).rom(), romCode(0x01, 3));
    QVERIFY(!bus.sensor(romCode(0x01, 3)));
    const RomCode exact{0x10, 0xA7, 0x5C, 0xA8, 0x02, 0x08, 0x00, 0x1A};
    QCOMPARE(bus.sensor(exact)->temperature(), 25.0);
}

void SimSlaveListTest::demoBusHasEveryKindOfSlave() {
    OneWireBus bus;
    QCOMPARE(addSlaves(bus, QLatin1String(kDemoSlaves)), QString());
    QList<int> families;
    bool negative = false;
    for (int i = 0; i < bus.count(); ++i) {
        families.append(bus.slave(i).rom()[0]);
        if (const TemperatureSensor* sensor = bus.sensor(bus.slave(i).rom()))
            negative = negative || sensor->temperature() < 0;
    }
    QCOMPARE(families, (QList<int>{0x28, 0x28, 0x28, 0x10, 0x22, 0x01}));
    QVERIFY(negative);
}

void SimSlaveListTest::rejectsMistakesAndAddsNothing_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("empty") << QString();
    QTest::newRow("empty item") << QStringLiteral("28,,01");
    QTest::newRow("one-digit family") << QStringLiteral("28,1");
    QTest::newRow("family not hex") << QStringLiteral("2G");
    QTest::newRow("serial too long") << QStringLiteral("28:1234567890ABC");
    QTest::newRow("empty serial") << QStringLiteral("28:");
    QTest::newRow("temperature not a number") << QStringLiteral("28@warm");
    QTest::newRow("two temperatures") << QStringLiteral("28@1@2");
    QTest::newRow("ROM id not hex") << QStringLiteral("1A000802A85CA71X");
}

void SimSlaveListTest::rejectsMistakesAndAddsNothing() {
    QFETCH(QString, list);
    OneWireBus bus;
    QVERIFY(!addSlaves(bus, list).isEmpty());
    QCOMPARE(bus.count(), 0);
}

QTEST_GUILESS_MAIN(SimSlaveListTest)
#include "tst_sim_slave_list.moc"
