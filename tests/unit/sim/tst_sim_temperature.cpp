#include "SimulatedBench.h"

#include "sim/Crc8.h"
#include "sim/TemperatureRegister.h"

#include <QTest>

using namespace quentaris::sim;
using quentaris::testing::bytesOf;
using quentaris::testing::SimulatedBench;

namespace {

// Converts on the one sensor of the bench and reads its scratchpad over the bus.
QByteArray convertAndRead(SimulatedBench& bench) {
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x44);
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0xBE);
    return bench.readBytes(9);
}

void writeScratchpad(SimulatedBench& bench, std::initializer_list<quint8> bytes) {
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x4E);
    for (const quint8 byte : bytes)
        bench.writeByte(byte);
}

QByteArray readScratchpad(SimulatedBench& bench) {
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0xBE);
    return bench.readBytes(9);
}

} // namespace

class SimTemperatureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixteenthsRegisterMatchesDatasheet_data();
    void sixteenthsRegisterMatchesDatasheet();
    void halfDegreeReadingGivesTheTemperatureBack_data();
    void halfDegreeReadingGivesTheTemperatureBack();
    void powerOnScratchpad_data();
    void powerOnScratchpad();
    void conversionReachesTheScratchpad_data();
    void conversionReachesTheScratchpad();
    void configByteSetsTheResolution();
    void resolutionZeroesTheUndefinedBits_data();
    void resolutionZeroesTheUndefinedBits();
    void powerCycleRecallsTheEeprom();
    void cloneKeepsTwelveBits();
    void alarmFollowsWholeDegrees_data();
    void alarmFollowsWholeDegrees();
    void ds18s20TakesOnlyThAndTl();
    void copyAndRecallKeepThresholdsInEeprom();
    void readPowerSupplyTellsParasitePower();
    void parasitePowerNeedsTheStrongPullUp_data();
    void parasitePowerNeedsTheStrongPullUp();
    void rawScratchpadSurvivesConversion();
    void unknownFunctionCommandIsIgnored();
    void damagedReadsFailTheCheckAndKeepTheOtherBytes_data();
    void damagedReadsFailTheCheckAndKeepTheOtherBytes();
    void stuckSensorReadsPowerOnAfterConvert_data();
    void stuckSensorReadsPowerOnAfterConvert();
    void releasedSensorConvertsAgain();
};

void SimTemperatureTest::sixteenthsRegisterMatchesDatasheet_data() {
    QTest::addColumn<double>("celsius");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("expected");
    QTest::newRow("+125") << 125.0 << 12 << 0x07D0;
    QTest::newRow("+85 power-on") << 85.0 << 12 << 0x0550;
    QTest::newRow("+25.0625") << 25.0625 << 12 << 0x0191;
    QTest::newRow("+10.125") << 10.125 << 12 << 0x00A2;
    QTest::newRow("+0.5") << 0.5 << 12 << 0x0008;
    QTest::newRow("0") << 0.0 << 12 << 0x0000;
    QTest::newRow("-0.5") << -0.5 << 12 << 0xFFF8;
    QTest::newRow("-10.125") << -10.125 << 12 << 0xFF5E;
    QTest::newRow("-25.0625") << -25.0625 << 12 << 0xFE6F;
    QTest::newRow("-55") << -55.0 << 12 << 0xFC90;
    QTest::newRow("between sixteenths rounds") << 25.04 << 12 << 0x0191;
    QTest::newRow("11 bits drop bit 0") << 25.0625 << 11 << 0x0190;
    QTest::newRow("10 bits drop bits 0-1") << 10.125 << 10 << 0x00A0;
    QTest::newRow("9 bits drop bits 0-2, negative") << -10.125 << 9 << 0xFF58;
}

void SimTemperatureTest::sixteenthsRegisterMatchesDatasheet() {
    QFETCH(double, celsius);
    QFETCH(int, bits);
    QFETCH(int, expected);
    QCOMPARE(sixteenthsRegister(celsius, bits), expected);
}

void SimTemperatureTest::halfDegreeReadingGivesTheTemperatureBack_data() {
    QTest::addColumn<double>("celsius");
    QTest::addColumn<int>("expectedRegister");
    QTest::addColumn<int>("countRemain");
    QTest::newRow("+85 power-on") << 85.0 << 0x00AA << 0x0C;
    QTest::newRow("+25") << 25.0 << 0x0032 << 0x0C;
    QTest::newRow("+25.0625") << 25.0625 << 0x0032 << 0x0B;
    QTest::newRow("+25.3 rounds up to the half") << 25.3 << 0x0033 << 0x07;
    QTest::newRow("+25.75 reaches the next degree") << 25.75 << 0x0034 << 0x10;
    QTest::newRow("+0.5") << 0.5 << 0x0001 << 0x04;
    QTest::newRow("0") << 0.0 << 0x0000 << 0x0C;
    QTest::newRow("-0.5") << -0.5 << 0xFFFF << 0x04;
    QTest::newRow("-0.3") << -0.3 << 0xFFFF << 0x01;
    QTest::newRow("-25") << -25.0 << 0xFFCE << 0x0C;
    QTest::newRow("-55") << -55.0 << 0xFF92 << 0x0C;
}

void SimTemperatureTest::halfDegreeReadingGivesTheTemperatureBack() {
    QFETCH(double, celsius);
    QFETCH(int, expectedRegister);
    QFETCH(int, countRemain);
    const HalfDegreeReading reading = halfDegreeReading(celsius);
    QCOMPARE(reading.temperatureRegister, expectedRegister);
    QCOMPARE(reading.countRemain, countRemain);
    const int temperatureRead = static_cast<qint16>(reading.temperatureRegister) >> 1;
    const double back =
        temperatureRead - 0.25 + (kCountPerDegree - reading.countRemain) / double(kCountPerDegree);
    QVERIFY2(std::abs(back - celsius) <= 1.0 / 32, qPrintable(QString::number(back)));
}

void SimTemperatureTest::powerOnScratchpad_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("DS18B20 as in the datasheet")
        << 0x28 << bytesOf({0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C});
    QTest::newRow("DS1822 like the DS18B20")
        << 0x22 << bytesOf({0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C});
    QTest::newRow("DS18S20 in half degrees")
        << 0x10 << bytesOf({0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0x87});
}

void SimTemperatureTest::powerOnScratchpad() {
    QFETCH(int, family);
    QFETCH(QByteArray, expected);
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(static_cast<quint8>(family), 1), 20.0);
    QCOMPARE(readScratchpad(bench), expected);
}

void SimTemperatureTest::conversionReachesTheScratchpad_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("DS18B20 +25.0625")
        << 0x28 << 25.0625 << bytesOf({0x91, 0x01, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x70});
    QTest::newRow("DS1822 -55") << 0x22 << -55.0
                                << bytesOf({0x90, 0xFC, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x4F});
    QTest::newRow("DS18S20 +25") << 0x10 << 25.0
                                 << bytesOf({0x32, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0x6B});
    QTest::newRow("DS18S20 -25") << 0x10 << -25.0
                                 << bytesOf({0xCE, 0xFF, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0x75});
}

void SimTemperatureTest::conversionReachesTheScratchpad() {
    QFETCH(int, family);
    QFETCH(double, celsius);
    QFETCH(QByteArray, expected);
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(static_cast<quint8>(family), 1), celsius);
    // The conversion is done at once: the read slots after 44h read 1.
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x44);
    QCOMPARE(bench.answer('D'), 1);
    QCOMPARE(readScratchpad(bench), expected);
}

void SimTemperatureTest::configByteSetsTheResolution() {
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(0x28, 1), -10.125);
    // 9 bits; bits outside the resolution field read as fixed.
    writeScratchpad(bench, {0x55, 0x00, 0x00});
    const QByteArray pad = convertAndRead(bench);
    QCOMPARE(pad.left(5), bytesOf({0x58, 0xFF, 0x55, 0x00, 0x1F}));
}

void SimTemperatureTest::resolutionZeroesTheUndefinedBits_data() {
    QTest::addColumn<double>("celsius");
    QTest::addColumn<bool>("leftSet");
    QTest::addColumn<int>("config");
    QTest::addColumn<int>("lsb");
    // 25.9375 degC is 019Fh in sixteenths: 9 bits clear bits 2..0, 10 bits 1..0, 11 bits 0.
    QTest::newRow("9 bits") << 25.9375 << false << 0x1F << 0x98;
    QTest::newRow("10 bits") << 25.9375 << false << 0x3F << 0x9C;
    QTest::newRow("11 bits") << 25.9375 << false << 0x5F << 0x9E;
    QTest::newRow("12 bits") << 25.9375 << false << 0x7F << 0x9F;
    // 25 degC is 0190h: a sensor that leaves the undefined bits set reads more than it measured.
    QTest::newRow("9 bits, left set") << 25.0 << true << 0x1F << 0x97;
    QTest::newRow("10 bits, left set") << 25.0 << true << 0x3F << 0x93;
    QTest::newRow("11 bits, left set") << 25.0 << true << 0x5F << 0x91;
    QTest::newRow("12 bits, none to leave set") << 25.0 << true << 0x7F << 0x90;
}

void SimTemperatureTest::resolutionZeroesTheUndefinedBits() {
    QFETCH(double, celsius);
    QFETCH(bool, leftSet);
    QFETCH(int, config);
    QFETCH(int, lsb);
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(0x28, 1), celsius).setLeavesUndefinedBitsSet(leftSet);
    writeScratchpad(bench, {0x4B, 0x46, static_cast<quint8>(config)});
    const QByteArray pad = convertAndRead(bench);
    QCOMPARE(pad.left(2), bytesOf({static_cast<quint8>(lsb), 0x01}));
    QCOMPARE(static_cast<quint8>(pad[4]), static_cast<quint8>(config));
}

void SimTemperatureTest::powerCycleRecallsTheEeprom() {
    SimulatedBench bench;
    TemperatureSensor& sensor = bench.device.bus().addSensor(romCode(0x28, 1), 30.0);
    writeScratchpad(bench, {0x1E, 0xF6, 0x3F});
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x48);
    // Written but never copied: lost at power-off.
    writeScratchpad(bench, {0x01, 0x02, 0x7F});
    convertAndRead(bench);
    QVERIFY(sensor.alarm());

    sensor.powerCycle();
    QVERIFY(!sensor.alarm());
    // The power-on 85 degC and what the EEPROM held: TH 30, TL -10, 10 bits.
    QCOMPARE(readScratchpad(bench).left(5), bytesOf({0x50, 0x05, 0x1E, 0xF6, 0x3F}));
}

void SimTemperatureTest::cloneKeepsTwelveBits() {
    SimulatedBench bench;
    TemperatureSensor& sensor = bench.device.bus().addSensor(romCode(0x28, 1), 25.9375);
    sensor.setIgnoresResolution(true);
    writeScratchpad(bench, {0x20, 0x10, 0x1F});
    // TH and TL taken, the resolution not: 12 bits in the register and the config byte.
    QCOMPARE(convertAndRead(bench).left(5), bytesOf({0x9F, 0x01, 0x20, 0x10, 0x7F}));
}

void SimTemperatureTest::alarmFollowsWholeDegrees_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<int>("th");
    QTest::addColumn<int>("tl");
    QTest::addColumn<bool>("alarm");
    // T >= TH or T <= TL on whole degrees (the register without its fraction bits).
    QTest::newRow("between") << 0x28 << 20.0 << 25 << 15 << false;
    QTest::newRow("at TH") << 0x28 << 25.0 << 25 << 15 << true;
    QTest::newRow("a fraction under TH") << 0x28 << 24.9375 << 25 << 15 << false;
    QTest::newRow("at TL") << 0x22 << 15.5 << 25 << 15 << true;
    QTest::newRow("a degree over TL") << 0x22 << 16.0 << 25 << 15 << false;
    QTest::newRow("negative, -0.5 is -1") << 0x28 << -0.5 << 10 << -1 << true;
    QTest::newRow("negative, above TL") << 0x28 << -9.0 << 10 << -10 << false;
    QTest::newRow("DS18S20 at TH") << 0x10 << 30.0 << 30 << -55 << true;
    QTest::newRow("DS18S20 below TH") << 0x10 << 29.5 << 30 << -55 << false;
}

void SimTemperatureTest::alarmFollowsWholeDegrees() {
    QFETCH(int, family);
    QFETCH(double, celsius);
    QFETCH(int, th);
    QFETCH(int, tl);
    QFETCH(bool, alarm);
    SimulatedBench bench;
    TemperatureSensor& sensor =
        bench.device.bus().addSensor(romCode(static_cast<quint8>(family), 1), celsius);
    writeScratchpad(bench, {static_cast<quint8>(th), static_cast<quint8>(tl), 0x7F});
    convertAndRead(bench);
    QCOMPARE(sensor.alarm(), alarm);
}

void SimTemperatureTest::ds18s20TakesOnlyThAndTl() {
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(0x10, 1), 20.0);
    writeScratchpad(bench, {0x19, 0xF6, 0x1F});
    QCOMPARE(readScratchpad(bench).mid(2, 3), bytesOf({0x19, 0xF6, 0xFF}));
}

void SimTemperatureTest::copyAndRecallKeepThresholdsInEeprom() {
    SimulatedBench bench;
    TemperatureSensor& sensor = bench.device.bus().addSensor(romCode(0x22, 1), 20.0);
    writeScratchpad(bench, {0x28, 0x05, 0x3F});
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x48);
    QCOMPARE(sensor.eeprom(), (std::array<quint8, 3>{0x28, 0x05, 0x3F}));

    writeScratchpad(bench, {0x01, 0x02, 0x7F});
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0xB8);
    QCOMPARE(bench.answer('D'), 1);
    QCOMPARE(readScratchpad(bench).mid(2, 3), bytesOf({0x28, 0x05, 0x3F}));
}

void SimTemperatureTest::readPowerSupplyTellsParasitePower() {
    SimulatedBench bench;
    TemperatureSensor& sensor = bench.device.bus().addSensor(romCode(0x28, 1), 20.0);
    const auto powerSlot = [&] {
        bench.reset();
        bench.writeByte(0xCC);
        bench.writeByte(0xB4);
        return bench.answer('D');
    };
    QCOMPARE(powerSlot(), 1);
    sensor.setParasitePower(true);
    QCOMPARE(powerSlot(), 0);
}

void SimTemperatureTest::parasitePowerNeedsTheStrongPullUp_data() {
    QTest::addColumn<bool>("parasite");
    QTest::addColumn<bool>("pullUp");
    QTest::addColumn<bool>("slotFirst");
    QTest::addColumn<bool>("done");
    QTest::newRow("own supply, no pull-up") << false << false << false << true;
    QTest::newRow("parasite, pull-up right after") << true << true << false << true;
    QTest::newRow("parasite, no pull-up") << true << false << false << false;
    QTest::newRow("parasite, a slot before the pull-up") << true << true << true << false;
}

void SimTemperatureTest::parasitePowerNeedsTheStrongPullUp() {
    QFETCH(bool, parasite);
    QFETCH(bool, pullUp);
    QFETCH(bool, slotFirst);
    QFETCH(bool, done);
    OneWireBus bus;
    TemperatureSensor& sensor = bus.addSensor(romCode(0x28, 1), 25.0625);
    sensor.setParasitePower(parasite);
    const auto command = [&](quint8 function) {
        bus.reset();
        for (const quint8 byte : {quint8(0xCC), function}) {
            for (int bit = 0; bit < 8; ++bit)
                bus.slot(((byte >> bit) & 1) != 0);
        }
        if (slotFirst)
            bus.slot(true);
        if (pullUp)
            bus.strongPullUp();
    };
    // TH 30 degC into the scratchpad, then COPY SCRATCHPAD and CONVERT T on the same power.
    const std::array<quint8, 8> raw = {0x50, 0x05, 0x1E, 0x46, 0x7F, 0xFF, 0x0C, 0x10};
    sensor.setRawScratchpad(raw);
    command(0x48);
    QCOMPARE(sensor.eeprom()[0], done ? quint8(0x1E) : quint8(0x4B));
    sensor.setTemperature(25.0625);
    command(0x44);
    QCOMPARE(sensor.scratchpad()[0], done ? quint8(0x91) : quint8(0x50));
    QCOMPARE(sensor.scratchpad()[1], done ? quint8(0x01) : quint8(0x05));
}

void SimTemperatureTest::rawScratchpadSurvivesConversion() {
    SimulatedBench bench;
    TemperatureSensor& sensor = bench.device.bus().addSensor(romCode(0x10, 1), 20.0);
    // COUNT_PER_C 0 and COUNT_REMAIN above it: values no real temperature gives.
    sensor.setRawScratchpad({0x32, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x14, 0x00});
    QByteArray pad = convertAndRead(bench);
    QCOMPARE(pad.left(8), bytesOf({0x32, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x14, 0x00}));
    QCOMPARE(pad, bytesOf(sensor.scratchpad()));

    sensor.setTemperature(-25.0);
    pad = convertAndRead(bench);
    QCOMPARE(pad.left(2), bytesOf({0xCE, 0xFF}));
    QCOMPARE(pad.mid(6, 2), bytesOf({0x0C, 0x10}));
}

void SimTemperatureTest::unknownFunctionCommandIsIgnored() {
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(0x28, 1), 20.0);
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(0x99);
    bench.writeByte(0xBE);
    QCOMPARE(bench.readBytes(2), QByteArray(2, '\xFF'));
}

void SimTemperatureTest::damagedReadsFailTheCheckAndKeepTheOtherBytes_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<std::optional<int>>("damagedReads");
    QTest::addColumn<QList<bool>>("expected");
    QTest::newRow("one damaged read: the retry passes")
        << 0x28 << std::optional(1) << QList<bool>{true, false, false};
    QTest::newRow("two damaged reads: the retry fails too")
        << 0x22 << std::optional(2) << QList<bool>{true, true, false, false};
    QTest::newRow("every read damaged")
        << 0x10 << std::optional<int>() << QList<bool>{true, true, true, true, true};
    QTest::newRow("no read damaged") << 0x28 << std::optional(0) << QList<bool>{false, false};
}

void SimTemperatureTest::damagedReadsFailTheCheckAndKeepTheOtherBytes() {
    QFETCH(int, family);
    QFETCH(std::optional<int>, damagedReads);
    QFETCH(QList<bool>, expected);
    SimulatedBench bench;
    TemperatureSensor& sensor =
        bench.device.bus().addSensor(romCode(static_cast<quint8>(family), 1), -10.125);
    sensor.damageScratchpadCrc(damagedReads);
    // Each read follows a conversion, which must take nothing off the count.
    QList<bool> damaged;
    for (qsizetype read = 0; read < expected.size(); ++read) {
        const QByteArray pad = convertAndRead(bench);
        QCOMPARE(pad.left(8), bytesOf(sensor.scratchpad()).left(8));
        const auto* data = reinterpret_cast<const quint8*>(pad.constData());
        damaged.append(crc8({data, 9}) != 0);
    }
    QCOMPARE(damaged, expected);
}

void SimTemperatureTest::stuckSensorReadsPowerOnAfterConvert_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("convertedBefore");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray sixteenths = bytesOf({0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C});
    const QByteArray halfDegrees = bytesOf({0xAA, 0x00, 0x4B, 0x46, 0xFF, 0xFF, 0x0C, 0x10, 0x87});
    QTest::newRow("DS18B20 never converted") << 0x28 << false << sixteenths;
    QTest::newRow("DS18B20 that had converted goes back") << 0x28 << true << sixteenths;
    QTest::newRow("DS1822 like the DS18B20") << 0x22 << true << sixteenths;
    QTest::newRow("DS18S20 in half degrees") << 0x10 << true << halfDegrees;
}

void SimTemperatureTest::stuckSensorReadsPowerOnAfterConvert() {
    QFETCH(int, family);
    QFETCH(bool, convertedBefore);
    QFETCH(QByteArray, expected);
    SimulatedBench bench;
    // -25.0625 degC gives other temperature bytes than the power-on ones in every family.
    TemperatureSensor& sensor =
        bench.device.bus().addSensor(romCode(static_cast<quint8>(family), 1), -25.0625);
    if (convertedBefore)
        QVERIFY(convertAndRead(bench) != expected);
    sensor.setStuckAtPowerOn(true);
    QCOMPARE(convertAndRead(bench), expected);
    QCOMPARE(convertAndRead(bench), expected);
}

void SimTemperatureTest::releasedSensorConvertsAgain() {
    SimulatedBench bench;
    // 80 degC is above the factory TH of 75 degC, and so is the power-on 85 degC.
    TemperatureSensor& sensor = bench.device.bus().addSensor(romCode(0x28, 1), 80.0);
    sensor.setStuckAtPowerOn(true);
    QCOMPARE(convertAndRead(bench).left(2), bytesOf({0x50, 0x05}));
    // No conversion ran, so none set the alarm.
    QVERIFY(!sensor.alarm());

    sensor.setStuckAtPowerOn(false);
    QCOMPARE(convertAndRead(bench).left(2), bytesOf({0x00, 0x05}));
    QVERIFY(sensor.alarm());
}

QTEST_GUILESS_MAIN(SimTemperatureTest)
#include "tst_sim_temperature.moc"
