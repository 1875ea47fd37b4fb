#include "SimStation.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/SensorSettings.h"
#include "sensors/TemperatureText.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Sensors of all three families, and a slave of another family, on one bus; each at its own
// temperature so that a reading from the wrong sensor shows.
struct SensorBus : SimStation {
    const sim::RomCode ds18b20 = sim::romCode(0x28, 0x000005746601);
    const sim::RomCode ds18b20Twin = sim::romCode(0x28, 0x000005746602);
    const sim::RomCode ds1822 = sim::romCode(0x22, 0x000005746601);
    const sim::RomCode ds18s20 = sim::romCode(0x10, 0x000005746601);

    SensorBus() {
        bus().addSensor(ds18b20, 1.0);
        bus().addSensor(ds18b20Twin, 2.0);
        bus().addSensor(ds1822, 3.0);
        bus().addSensor(ds18s20, 4.0);
        bus().addRomOnly(sim::romCode(0x01, 0x000005746601));
    }

    // The measurement of one sensor as the main view does it; the reading tells whether the
    // conversion ran, and "not started" shows as no reading at all.
    QString measure(const sim::RomCode& rom) {
        const QString romId = sim::romIdText(rom);
        if (CONVERT_ONE(station, romId) != 1)
            return QStringLiteral("not converted");
        return TEMPERATURE_TEXT(romId, READ_SCRATCHPAD(station, romId));
    }
};

} // namespace

class TestSensorMeasurement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void measuredTextIsTheSetTemperature_data();
    void measuredTextIsTheSetTemperature();
    void readingFollowsTheConversionOfThatSensorOnly();
    void convertAllConvertsEverySensor();
    void undefinedBitsDoNotCount_data();
    void undefinedBitsDoNotCount();
};

void TestSensorMeasurement::measuredTextIsTheSetTemperature_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<QString>("text");

    QTest::newRow("DS18B20 +125") << 0x28 << 125.0 << "125.00 °C";
    QTest::newRow("DS18B20 +25.0625") << 0x28 << 25.0625 << "25.06 °C";
    QTest::newRow("DS18B20 -10.125") << 0x28 << -10.125 << "-10.13 °C";
    QTest::newRow("DS18B20 -55") << 0x28 << -55.0 << "-55.00 °C";
    QTest::newRow("DS1822 +21.3125") << 0x22 << 21.3125 << "21.31 °C";
    QTest::newRow("DS1822 -0.5") << 0x22 << -0.5 << "-.50 °C";
    QTest::newRow("DS1822 -25.0625") << 0x22 << -25.0625 << "-25.06 °C";
    QTest::newRow("DS18S20 +25") << 0x10 << 25.0 << "25.00 °C";
    QTest::newRow("DS18S20 +85") << 0x10 << 85.0 << "85.00 °C";
    QTest::newRow("DS18S20 +0.3125") << 0x10 << 0.3125 << ".31 °C";
    QTest::newRow("DS18S20 -0.25") << 0x10 << -0.25 << "-.25 °C";
    QTest::newRow("DS18S20 -10.125") << 0x10 << -10.125 << "-10.13 °C";
    QTest::newRow("DS18S20 -55") << 0x10 << -55.0 << "-55.00 °C";
}

void TestSensorMeasurement::measuredTextIsTheSetTemperature() {
    QFETCH(int, family);
    QFETCH(double, celsius);
    QFETCH(QString, text);

    SensorBus bench;
    const sim::RomCode rom = family == 0x28   ? bench.ds18b20
                             : family == 0x22 ? bench.ds1822
                                              : bench.ds18s20;
    bench.bus().sensor(rom)->setTemperature(celsius);

    QCOMPARE(bench.measure(rom), text);
    QCOMPARE(bench.elapsedMs(), 1000);
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestSensorMeasurement::readingFollowsTheConversionOfThatSensorOnly() {
    SensorBus bench;
    QCOMPARE(bench.measure(bench.ds18b20Twin), QStringLiteral("2.00 °C"));

    bench.bus().sensor(bench.ds18b20)->setTemperature(-7.5);
    bench.bus().sensor(bench.ds18b20Twin)->setTemperature(-8.5);
    // Converting the first sensor leaves its twin's last conversion in place.
    QCOMPARE(bench.measure(bench.ds18b20), QStringLiteral("-7.50 °C"));
    const QString twin = sim::romIdText(bench.ds18b20Twin);
    QCOMPARE(TEMPERATURE_TEXT(twin, READ_SCRATCHPAD(bench.station, twin)),
             QStringLiteral("2.00 °C"));
    QCOMPARE(bench.measure(bench.ds18b20Twin), QStringLiteral("-8.50 °C"));
}

void TestSensorMeasurement::convertAllConvertsEverySensor() {
    SensorBus bench;
    bench.bus().sensor(bench.ds18b20)->setTemperature(-1.0);
    bench.bus().sensor(bench.ds18b20Twin)->setTemperature(-2.0);
    bench.bus().sensor(bench.ds1822)->setTemperature(-3.0);
    bench.bus().sensor(bench.ds18s20)->setTemperature(-4.0);

    QCOMPARE(CONVERT_ALL(bench.station), quint8(1));
    QCOMPARE(bench.elapsedMs(), 1000);
    QStringList texts;
    for (const sim::RomCode& rom :
         {bench.ds18b20, bench.ds18b20Twin, bench.ds1822, bench.ds18s20}) {
        const QString romId = sim::romIdText(rom);
        texts.append(TEMPERATURE_TEXT(romId, READ_SCRATCHPAD(bench.station, romId)));
    }
    QCOMPARE(texts, (QStringList{"-1.00 °C", "-2.00 °C", "-3.00 °C", "-4.00 °C"}));
}

void TestSensorMeasurement::undefinedBitsDoNotCount_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("text");
    // 25.4375 degC, 0197h in sixteenths, at the resolution's step.
    QTest::newRow("DS18B20 9 bits") << 0x28 << 9 << "25.00 °C";
    QTest::newRow("DS18B20 10 bits") << 0x28 << 10 << "25.25 °C";
    QTest::newRow("DS18B20 11 bits") << 0x28 << 11 << "25.38 °C";
    QTest::newRow("DS18B20 12 bits") << 0x28 << 12 << "25.44 °C";
    QTest::newRow("DS1822 9 bits") << 0x22 << 9 << "25.00 °C";
}

void TestSensorMeasurement::undefinedBitsDoNotCount() {
    QFETCH(int, family);
    QFETCH(int, bits);
    QFETCH(QString, text);
    SensorBus bench;
    // A sensor that zeroes the undefined bits and one that leaves them set read alike.
    const QList<sim::RomCode> sensors =
        family == 0x28 ? QList{bench.ds18b20, bench.ds18b20Twin} : QList{bench.ds1822};
    bench.bus().sensor(sensors.constLast())->setLeavesUndefinedBitsSet(true);
    for (const sim::RomCode& rom : sensors) {
        bench.bus().sensor(rom)->setTemperature(25.4375);
        QCOMPARE(applySensorSettings(bench.station, sim::romIdText(rom), {75, 70, bits}).result,
                 SettingResult::Done);
        QCOMPARE(bench.measure(rom), text);
    }
    QVERIFY(bench.messages.texts.isEmpty());
}

QTEST_GUILESS_MAIN(TestSensorMeasurement)
#include "tst_sensor_measurement.moc"
