#include "MarkTexts.h"
#include "RecordingSlaveListView.h"
#include "SimStation.h"
#include "sensors/MeasuringLoops.h"
#include "sim/RomCode.h"
#include "sim/TemperatureSensor.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// How the one DS18B20 of the bench answers READ SCRATCHPAD.
enum class Scratchpad {
    PowerOn,       // the datasheet's power-on bytes: never converted
    Valid,         // 25.0625 degrees
    DamagedOnce,   // the first read has a wrong check byte, the second is whole
    DamagedTwice,  // both reads have a wrong check byte
    DamagedAlways, // every read
    AllZeros,      // nine 00 bytes, whose check byte matches
    NobodyAnswers, // the sensor is gone; another slave keeps the presence pulse
};

const sim::RomCode kSensor = sim::romCode(0x28, 0x000005746601);
const sim::RomCode kOther = sim::romCode(0x01, 0x000005746602);

} // namespace

Q_DECLARE_METATYPE(Scratchpad)
Q_DECLARE_METATYPE(SlaveMark)

class TestReadingChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void eachScratchpadThroughTheMeasuringLoop_data();
    void eachScratchpadThroughTheMeasuringLoop();
    void healthOutlivesANewSearchOfTheTable();
};

void TestReadingChecks::eachScratchpadThroughTheMeasuringLoop_data() {
    QTest::addColumn<Scratchpad>("answer");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<SlaveMark>("mark");
    QTest::addColumn<int>("reads"); // bytes read: 9 per scratchpad read
    QTest::addColumn<int>("failed");

    const QString degrees = QString::fromUtf8(" °C");
    QTest::newRow("power-on bytes")
        << Scratchpad::PowerOn << "85.00" + degrees << SlaveMark::PowerOnValue << 9 << 0;
    QTest::newRow("valid 25.0625")
        << Scratchpad::Valid << "25.06" + degrees << SlaveMark::Checked << 9 << 0;
    QTest::newRow("damaged, whole on the retry")
        << Scratchpad::DamagedOnce << "25.06" + degrees << SlaveMark::Checked << 18 << 0;
    QTest::newRow("damaged twice")
        << Scratchpad::DamagedTwice << "?" << SlaveMark::ScratchpadDamaged << 18 << 1;
    QTest::newRow("damaged always: one retry, not more")
        << Scratchpad::DamagedAlways << "?" << SlaveMark::ScratchpadDamaged << 18 << 1;
    QTest::newRow("all 00") << Scratchpad::AllZeros << "?" << SlaveMark::NoAnswer << 18 << 1;
    QTest::newRow("nobody answers: all FF")
        << Scratchpad::NobodyAnswers << "?" << SlaveMark::NoAnswer << 18 << 1;
}

void TestReadingChecks::eachScratchpadThroughTheMeasuringLoop() {
    QFETCH(Scratchpad, answer);
    QFETCH(QString, temperature);
    QFETCH(SlaveMark, mark);
    QFETCH(int, reads);
    QFETCH(int, failed);

    SimStation bench;
    sim::TemperatureSensor& sensor = bench.bus().addSensor(kSensor, 25.0625);
    bench.bus().addRomOnly(kOther);
    switch (answer) {
    case Scratchpad::PowerOn:
        sensor.setStuckAtPowerOn(true);
        break;
    case Scratchpad::Valid:
        break;
    case Scratchpad::DamagedOnce:
        sensor.damageScratchpadCrc(1);
        break;
    case Scratchpad::DamagedTwice:
        sensor.damageScratchpadCrc(2);
        break;
    case Scratchpad::DamagedAlways:
        sensor.damageScratchpadCrc(std::nullopt);
        break;
    case Scratchpad::AllZeros:
        sensor.setRawScratchpad({});
        break;
    case Scratchpad::NobodyAnswers:
        // Gone after its conversion, before its scratchpad is read.
        bench.device.onFrame = [&](const sim::Frame& frame) {
            if (frame.command == 'W' && frame.parameter == 0xBE)
                bench.bus().remove(kSensor);
        };
        break;
    }
    const QString romId = sim::romIdText(kSensor);
    bench.table().SLAVE_ROM[0] = romId;
    RecordingSlaveListView list;

    measureEachSlave(bench.station, list);

    QCOMPARE(bench.table().SLAVE_TEMPERATURE[0], temperature);
    const SlaveHealth health = bench.table().health.value(romId);
    QCOMPARE(slaveMark(romId, health), mark);
    QCOMPARE(health.failedReadings, failed);
    QCOMPARE(bench.device.commandLetters().count('R'), reads);
    // The text stays as read, so the user sees the bytes of a reading that failed.
    QCOMPARE(bench.table().SLAVE_SCRATCHPAD[0].size(), 18);
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestReadingChecks::healthOutlivesANewSearchOfTheTable() {
    SimStation bench;
    bench.bus().addSensor(kSensor, 21.0).damageScratchpadCrc(std::nullopt);
    const QString romId = sim::romIdText(kSensor);
    bench.table().SLAVE_ROM[0] = romId;
    RecordingSlaveListView list;

    measureEachSlave(bench.station, list);
    measureEachSlave(bench.station, list);
    bench.table().emptyRows();
    bench.table().SLAVE_ROM[3] = romId;

    // Kept by the slave's id, not by its row.
    QCOMPARE(bench.table().health.value(romId).failedReadings, 2);
    const SlaveHealth health = bench.table().health.value(romId);
    QCOMPARE(slaveHealthDescription(slaveMark(romId, health), health),
             markWords(SlaveMark::ScratchpadDamaged) +
                 QStringLiteral("\nFehlgeschlagene Messungen seit dem Start: 2"));
}

QTEST_GUILESS_MAIN(TestReadingChecks)
#include "tst_reading_checks.moc"
