#include "SimulatedBench.h"

#include "sim/Crc8.h"
#include "sim/OneWireBus.h"
#include "sim/SlaveList.h"

#include <QTest>

using namespace quentaris::sim;
using quentaris::testing::bytesOf;
using quentaris::testing::SimulatedBench;

namespace {

using SlaveFault = QString (*)(OneWireBus&, const QString&);

SlaveFault faultOf(const QString& option) {
    static const QHash<QString, SlaveFault> kFaults = {
        {QStringLiteral("damage-rom"), damageRomCrc},
        {QStringLiteral("damage-scratchpad"), damageScratchpadCrc},
        {QStringLiteral("power-on"), stickAtPowerOn},
        {QStringLiteral("parasite"), makeParasitePowered},
        {QStringLiteral("clone"), makeResolutionClone},
        {QStringLiteral("leave-at-reset"), leaveAtReset},
    };
    return kFaults.value(option);
}

// The ROM id text of the demo bus's slave at `index`, as a user copies it from the README.
QString demoId(int index) {
    OneWireBus bus;
    addSlaves(bus, QLatin1String(kDemoSlaves));
    return romIdText(bus.slave(index).rom());
}

// One scratchpad read of the slave with this code over the bus.
QByteArray readScratchpad(SimulatedBench& bench, const RomCode& code) {
    bench.reset();
    bench.matchRom(code);
    bench.writeByte(0xBE);
    return bench.readBytes(9);
}

// What each slave shows a master after one conversion of all: "ROM" for a code that fails its
// check, "pad" for a scratchpad that fails its check, "power-on" for the power-on reading,
// "parasite" for a sensor on parasite power, "clone" for one that keeps 12 bits when 9 are written.
QStringList faultsSeen(SimulatedBench& bench) {
    OneWireBus& bus = bench.device.bus();
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x44);
    QStringList seen;
    for (int i = 0; i < bus.count(); ++i) {
        const Slave& slave = bus.slave(i);
        QStringList faults;
        if (crc8(slave.busRom()) != 0)
            faults.append(QStringLiteral("ROM"));
        if (bus.sensor(slave.rom())) {
            const QByteArray pad = readScratchpad(bench, slave.busRom());
            const auto* data = reinterpret_cast<const quint8*>(pad.constData());
            if (crc8({data, 9}) != 0)
                faults.append(QStringLiteral("pad"));
            if (pad.left(2) == bytesOf({0x50, 0x05}) || pad.left(2) == bytesOf({0xAA, 0x00}))
                faults.append(QStringLiteral("power-on"));
            bench.reset();
            bench.matchRom(slave.busRom());
            bench.writeByte(0xB4);
            if (bench.answer('D') == 0)
                faults.append(QStringLiteral("parasite"));
            if (slave.rom()[0] != 0x10) {
                bench.reset();
                bench.matchRom(slave.busRom());
                for (const quint8 byte : {0x4E, 0x4B, 0x46, 0x1F})
                    bench.writeByte(byte);
                if (static_cast<quint8>(readScratchpad(bench, slave.busRom())[4]) != 0x1F)
                    faults.append(QStringLiteral("clone"));
            }
        }
        seen.append(faults.join(QLatin1Char('+')));
    }
    return seen;
}

} // namespace

class SimSlaveListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsSlaves();
    void demoBusHasEveryKindOfSlave();
    void demoSlavesHaveTheIdsTheReadmeLists();
    void rejectsMistakesAndAddsNothing_data();
    void rejectsMistakesAndAddsNothing();
    void slaveFaultReachesTheNamedSlaveOnly_data();
    void slaveFaultReachesTheNamedSlaveOnly();
    void scratchpadDamageCountsTheReadsGiven_data();
    void scratchpadDamageCountsTheReadsGiven();
    void slaveFaultMistakesAreRefusedAndChangeNothing_data();
    void slaveFaultMistakesAreRefusedAndChangeNothing();
    void slaveLeavesAtTheResetNamed();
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

    // The demo's every-family bus adds each other family the program reads, all apart.
    QCOMPARE(addSlaves(bus, QLatin1String(kEveryOtherFamily)), QString());
    QSet<QString> codes;
    families.clear();
    for (int i = 0; i < bus.count(); ++i) {
        families.append(bus.slave(i).rom()[0]);
        codes.insert(romIdText(bus.slave(i).rom()));
    }
    QCOMPARE(families.mid(6), (QList<int>{0x3A, 0x1D, 0x26, 0x29, 0x42, 0x42}));
    QCOMPARE(codes.size(), bus.count());
}

void SimSlaveListTest::demoSlavesHaveTheIdsTheReadmeLists() {
    OneWireBus bus;
    QCOMPARE(addSlaves(bus, QLatin1String(kDemoSlaves)), QString());
    QStringList ids;
    for (int i = 0; i < bus.count(); ++i)
        ids.append(romIdText(bus.slave(i).rom()));
    QCOMPARE(ids, (QStringList{"2900000000000128", "7000000000000228", "4700000000000328",
                               "2700000000000410", "7E00000000000522", "8F00000000000601"}));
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

void SimSlaveListTest::slaveFaultReachesTheNamedSlaveOnly_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("damaged ROM code of the ROM-only slave")
        << QStringLiteral("damage-rom") << demoId(5) << 5 << QStringLiteral("ROM");
    QTest::newRow("damaged ROM code of a sensor, id in lower case")
        << QStringLiteral("damage-rom") << demoId(0).toLower() << 0 << QStringLiteral("ROM");
    QTest::newRow("damaged scratchpad of the DS1822")
        << QStringLiteral("damage-scratchpad") << demoId(4) << 4 << QStringLiteral("pad");
    QTest::newRow("power-on DS18B20")
        << QStringLiteral("power-on") << demoId(1) << 1 << QStringLiteral("power-on");
    QTest::newRow("power-on DS18S20")
        << QStringLiteral("power-on") << demoId(3) << 3 << QStringLiteral("power-on");
    QTest::newRow("parasite DS18S20")
        << QStringLiteral("parasite") << demoId(3) << 3 << QStringLiteral("parasite");
    QTest::newRow("parasite DS18B20")
        << QStringLiteral("parasite") << demoId(0) << 0 << QStringLiteral("parasite");
    QTest::newRow("clone DS18B20")
        << QStringLiteral("clone") << demoId(2) << 2 << QStringLiteral("clone");
    QTest::newRow("clone DS1822") << QStringLiteral("clone") << demoId(4) << 4
                                  << QStringLiteral("clone");
}

void SimSlaveListTest::slaveFaultReachesTheNamedSlaveOnly() {
    QFETCH(QString, option);
    QFETCH(QString, item);
    QFETCH(int, index);
    QFETCH(QString, expected);
    SimulatedBench bench;
    QCOMPARE(addSlaves(bench.device.bus(), QLatin1String(kDemoSlaves)), QString());
    QCOMPARE(faultOf(option)(bench.device.bus(), item), QString());
    QStringList expectedSeen(bench.device.bus().count());
    expectedSeen[index] = expected;
    QCOMPARE(faultsSeen(bench), expectedSeen);
}

void SimSlaveListTest::scratchpadDamageCountsTheReadsGiven_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow(":1 damages one read") << QStringLiteral(":1") << QList<bool>{true, false, false};
    QTest::newRow(":2 damages two reads")
        << QStringLiteral(":2") << QList<bool>{true, true, false, false};
    QTest::newRow("no count damages every read")
        << QString() << QList<bool>{true, true, true, true};
}

void SimSlaveListTest::scratchpadDamageCountsTheReadsGiven() {
    QFETCH(QString, suffix);
    QFETCH(QList<bool>, expected);
    SimulatedBench bench;
    const RomCode sensor = romCode(0x28, 0x0000057466DC);
    bench.device.bus().addSensor(sensor, 25.0625);
    QCOMPARE(damageScratchpadCrc(bench.device.bus(), romIdText(sensor) + suffix), QString());
    QList<bool> damaged;
    for (qsizetype read = 0; read < expected.size(); ++read) {
        const QByteArray pad = readScratchpad(bench, sensor);
        const auto* data = reinterpret_cast<const quint8*>(pad.constData());
        damaged.append(crc8({data, 9}) != 0);
    }
    QCOMPARE(damaged, expected);
}

void SimSlaveListTest::slaveFaultMistakesAreRefusedAndChangeNothing_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("item");
    const QString absent = romIdText(romCode(0x28, 9));
    QTest::newRow("ROM: no slave has the id") << QStringLiteral("damage-rom") << absent;
    QTest::newRow("ROM: the family alone") << QStringLiteral("damage-rom") << QStringLiteral("28");
    QTest::newRow("ROM: the code in bus order")
        << QStringLiteral("damage-rom") << QString::fromLatin1(bytesOf(romCode(0x28, 1)).toHex());
    QTest::newRow("scratchpad: no slave has the id")
        << QStringLiteral("damage-scratchpad") << absent + QStringLiteral(":1");
    QTest::newRow("scratchpad: a ROM-only slave has none")
        << QStringLiteral("damage-scratchpad") << demoId(5);
    QTest::newRow("scratchpad: zero reads")
        << QStringLiteral("damage-scratchpad") << demoId(0) + QStringLiteral(":0");
    QTest::newRow("scratchpad: negative reads")
        << QStringLiteral("damage-scratchpad") << demoId(0) + QStringLiteral(":-1");
    QTest::newRow("scratchpad: reads not a number")
        << QStringLiteral("damage-scratchpad") << demoId(0) + QStringLiteral(":once");
    QTest::newRow("scratchpad: two counts")
        << QStringLiteral("damage-scratchpad") << demoId(0) + QStringLiteral(":1:2");
    QTest::newRow("power-on: a ROM-only slave") << QStringLiteral("power-on") << demoId(5);
    QTest::newRow("power-on: no slave has the id") << QStringLiteral("power-on") << absent;
    QTest::newRow("parasite: a ROM-only slave") << QStringLiteral("parasite") << demoId(5);
    QTest::newRow("clone: no slave has the id") << QStringLiteral("clone") << absent;
    QTest::newRow("leave: no reset named") << QStringLiteral("leave-at-reset") << demoId(0);
    QTest::newRow("leave: reset 0")
        << QStringLiteral("leave-at-reset") << demoId(0) + QStringLiteral(":0");
    QTest::newRow("leave: no slave has the id")
        << QStringLiteral("leave-at-reset") << absent + QStringLiteral(":2");
}

void SimSlaveListTest::slaveFaultMistakesAreRefusedAndChangeNothing() {
    QFETCH(QString, option);
    QFETCH(QString, item);
    SimulatedBench bench;
    QCOMPARE(addSlaves(bench.device.bus(), QLatin1String(kDemoSlaves)), QString());
    const QString problem = faultOf(option)(bench.device.bus(), item);
    // The message names what was wrong.
    QVERIFY2(problem.contains(item.section(QLatin1Char(':'), 0, 0)), qPrintable(problem));
    QCOMPARE(faultsSeen(bench), QStringList(bench.device.bus().count()));
}

void SimSlaveListTest::slaveLeavesAtTheResetNamed() {
    OneWireBus bus;
    QCOMPARE(addSlaves(bus, QLatin1String(kDemoSlaves)), QString());
    const RomCode leaving = bus.slave(1).rom();
    QCOMPARE(leaveAtReset(bus, romIdText(leaving) + QStringLiteral(":2")), QString());

    QVERIFY(bus.reset());
    QVERIFY(bus.find(leaving));
    QVERIFY(bus.reset());
    QVERIFY(!bus.find(leaving));
    QCOMPARE(bus.count(), 5);
}

QTEST_GUILESS_MAIN(SimSlaveListTest)
#include "tst_sim_slave_list.moc"
