#include "SimStation.h"
#include "humidity/Ds2438Monitor.h"
#include "sim/RomCode.h"

#include <QTest>
#include <algorithm>

using namespace quentaris;
using namespace quentaris::testing;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// One DS2438 on the simulated bus interface.
struct MonitorBench {
    SimStation sim;
    const sim::RomCode rom = sim::romCode(0x26, 0x2438);
    sim::Ds2438& device = sim.bus().addDs2438(rom, 20.0);
    const QString romId = sim::romIdText(rom);

    // The commands of this kind that went on the bus.
    qsizetype sent(quint8 command) const {
        return std::ranges::count(sim.device.frames(), sim::Frame{'W', command});
    }
};

} // namespace

class TestDs2438Monitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void familyIsKnownById_data();
    void familyIsKnownById();
    void hih4000Humidity_data();
    void hih4000Humidity();
    void readGivesTemperatureVadAndVdd_data();
    void readGivesTemperatureVadAndVdd();
    void eachVoltageAlone_data();
    void eachVoltageAlone();
    void aDamagedScratchpadIsReadOnceMore_data();
    void aDamagedScratchpadIsReadOnceMore();
    void aMissingDeviceGivesNoReading();
    void anInterfaceThatFallsSilentIsToldAndNotAskedAgain();
};

void TestDs2438Monitor::familyIsKnownById_data() {
    QTest::addColumn<QString>("romId");
    QTest::addColumn<bool>("ds2438");
    QTest::newRow("DS2438") << sim::romIdText(sim::romCode(0x26, 5)) << true;
    QTest::newRow("lower case") << sim::romIdText(sim::romCode(0x26, 5)).toLower() << true;
    QTest::newRow("DS2423") << sim::romIdText(sim::romCode(0x1D, 5)) << false;
    // 26 as the CRC, not the family: the id is read CRC first, family last.
    QTest::newRow("26 first") << QStringLiteral("2600000000000528") << false;
    QTest::newRow("no id") << QStringLiteral("26") << false;
}

void TestDs2438Monitor::familyIsKnownById() {
    QFETCH(QString, romId);
    QFETCH(bool, ds2438);
    QCOMPARE(isDs2438(romId), ds2438);
}

void TestDs2438Monitor::hih4000Humidity_data() {
    QTest::addColumn<double>("vad");
    QTest::addColumn<double>("vdd");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<std::optional<double>>("humidity");
    // What Debian's owserver's humidity gave for these voltages and temperatures.
    QTest::newRow("20 degC") << 2.37 << 5.0 << 20.0 << std::optional(50.0743);
    QTest::newRow("-10.25 degC") << 2.37 << 5.0 << -10.25 << std::optional(47.0356);
    QTest::newRow("35.5 degC") << 2.37 << 5.0 << 35.5 << std::optional(51.7887);
    // The sensor's offset, 0.16 VDD, is 0 %RH at any temperature.
    QTest::newRow("the offset") << 0.8 << 5.0 << 60.0 << std::optional(0.0);
    // At 25 degC the correction divides by 1.0006: a ratio of 0.78 is 100 %RH for the sensor.
    QTest::newRow("saturated, 25 degC") << 3.9 << 5.0 << 25.0 << std::optional(99.9400);
    // Below the offset: negative, not clamped, so that a fault shows.
    QTest::newRow("no sensor output") << 0.0 << 5.0 << 25.0 << std::optional(-25.7910);
    QTest::newRow("no supply") << 2.37 << 0.0 << 20.0 << std::optional<double>();
}

void TestDs2438Monitor::hih4000Humidity() {
    QFETCH(double, vad);
    QFETCH(double, vdd);
    QFETCH(double, celsius);
    QFETCH(std::optional<double>, humidity);
    const std::optional<double> computed = quentaris::hih4000Humidity(vad, vdd, celsius);
    QCOMPARE(computed.has_value(), humidity.has_value());
    // owserver prints six significant digits.
    if (humidity)
        QVERIFY2(qAbs(*computed - *humidity) < 0.00006, qPrintable(QString::number(*computed)));
}

void TestDs2438Monitor::readGivesTemperatureVadAndVdd_data() {
    QTest::addColumn<double>("celsius");
    QTest::addColumn<double>("vdd");
    QTest::addColumn<double>("vad");
    QTest::addColumn<double>("expectedCelsius");
    QTest::newRow("the defaults") << 20.0 << 5.0 << 2.37 << 20.0;
    QTest::newRow("below zero, a low supply") << -10.25 << 4.75 << 1.0 << -10.25;
    // Every bit of both temperature bytes in use, the register's smallest step.
    QTest::newRow("-0.03125 degC") << -0.03125 << 5.0 << 3.9 << -0.03125;
    QTest::newRow("between steps") << 21.51 << 10.23 << 0.01 << 21.5;
}

void TestDs2438Monitor::readGivesTemperatureVadAndVdd() {
    QFETCH(double, celsius);
    QFETCH(double, vdd);
    QFETCH(double, vad);
    QFETCH(double, expectedCelsius);
    MonitorBench bench;
    bench.device.setTemperature(celsius);
    bench.device.setVdd(vdd);
    bench.device.setVad(vad);
    QCOMPARE(readDs2438(bench.sim.station, bench.romId),
             std::optional(Ds2438Reading{expectedCelsius, vdd, vad}));
    // Left measuring VDD, as it powers up.
    QCOMPARE(bench.device.page(0)[0], quint8(0x0F));
    QCOMPARE(bench.sent(0xBE), 3);
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestDs2438Monitor::eachVoltageAlone_data() {
    QTest::addColumn<bool>("vddFirst");
    QTest::newRow("VDD, then VAD") << true;
    QTest::newRow("VAD, then VDD") << false;
}

void TestDs2438Monitor::eachVoltageAlone() {
    QFETCH(bool, vddFirst);
    MonitorBench bench;
    bench.device.setVdd(4.9);
    bench.device.setVad(2.0);
    const auto read = [&](Ds2438Input input) {
        return readDs2438Voltage(bench.sim.station, bench.romId, input);
    };
    for (const Ds2438Input input : vddFirst ? QList{Ds2438Input::Vdd, Ds2438Input::Vad}
                                            : QList{Ds2438Input::Vad, Ds2438Input::Vdd})
        QCOMPARE(read(input), std::optional(input == Ds2438Input::Vdd ? 4.9 : 2.0));
    // Asked again for the input it measures now, the device's setting is not written again.
    const qsizetype writes = bench.sent(0x4E);
    QCOMPARE(read(vddFirst ? Ds2438Input::Vad : Ds2438Input::Vdd),
             std::optional(vddFirst ? 2.0 : 4.9));
    QCOMPARE(bench.sent(0x4E), writes);
    QCOMPARE(readDs2438Temperature(bench.sim.station, bench.romId), std::optional(20.0));
}

void TestDs2438Monitor::aDamagedScratchpadIsReadOnceMore_data() {
    QTest::addColumn<int>("goodReads");
    QTest::addColumn<int>("damagedReads");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("scratchpadReads");
    // A full read makes three: after CONVERT T, after VAD's CONVERT V, after VDD's.
    QTest::newRow("the temperature's, once") << 0 << 1 << true << 4;
    QTest::newRow("VAD's, once") << 1 << 1 << true << 4;
    QTest::newRow("VDD's, once") << 2 << 1 << true << 4;
    QTest::newRow("VAD's, twice") << 1 << 2 << false << 3;
    QTest::newRow("every one") << 0 << 6 << false << 2;
}

void TestDs2438Monitor::aDamagedScratchpadIsReadOnceMore() {
    QFETCH(int, goodReads);
    QFETCH(int, damagedReads);
    QFETCH(bool, read);
    QFETCH(int, scratchpadReads);
    MonitorBench bench;
    bench.device.damageScratchpadCrcs(damagedReads, goodReads);
    QCOMPARE(readDs2438(bench.sim.station, bench.romId),
             read ? std::optional(Ds2438Reading{20.0, 5.0, 2.37}) : std::nullopt);
    QCOMPARE(bench.sent(0xBE), scratchpadReads);
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestDs2438Monitor::aMissingDeviceGivesNoReading() {
    MonitorBench bench;
    const QString absent = sim::romIdText(sim::romCode(0x26, 0x999));
    // Nobody drives the line: all 1s, which no second read would change.
    QCOMPARE(readDs2438(bench.sim.station, absent), std::nullopt);
    QCOMPARE(readDs2438Temperature(bench.sim.station, absent), std::nullopt);
    QCOMPARE(readDs2438Voltage(bench.sim.station, absent, Ds2438Input::Vdd), std::nullopt);
    QCOMPARE(bench.sent(0xBE), 3);
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestDs2438Monitor::anInterfaceThatFallsSilentIsToldAndNotAskedAgain() {
    MonitorBench bench;
    bench.sim.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'R')
            bench.sim.device.setFault(sim::DeviceFault::Silent, true);
    };
    QCOMPARE(readDs2438(bench.sim.station, bench.romId), std::nullopt);
    QCOMPARE(bench.sent(0xBE), 1);
    QCOMPARE(bench.sim.messages.texts, QStringList{QStringLiteral("INTERFACE antwortet nicht !")});
}

QTEST_GUILESS_MAIN(TestDs2438Monitor)
#include "tst_ds2438_monitor.moc"
