#include "RecordingListRenderer.h"
#include "RecordingMessages.h"
#include "SimStation.h"
#include "TableColumns.h"
#include "history/MeasuringCycle.h"
#include "rom/OneWireCommands.h"
#include "sensors/ScratchpadText.h"
#include "sensors/SensorSettings.h"
#include "sim/Crc8.h"
#include "sim/Ds2408.h"
#include "sim/Ds2413.h"
#include "sim/Ds2423.h"
#include "sim/Ds2438.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"
#include "switches/Ds2408Switch.h"
#include "switches/Ds2413Switch.h"

#include <QTest>
#include <array>
#include <span>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;
using sim::Frame;

namespace {

constexpr qint64 kCycleTime = 1'700'000'000'000;

// Rows 0 to 3: a DS18B20, a slave of family 01, a DS18S20 and a DS1822, each sensor at its own
// temperature. The family-01 row carries a temperature text the cycle must leave alone.
struct CycleBench : SimStation {
    const sim::RomCode ds18b20 = sim::romCode(0x28, 0x000005746601);
    const sim::RomCode registration = sim::romCode(0x01, 0x000005746602);
    const sim::RomCode ds18s20 = sim::romCode(0x10, 0x000005746603);
    const sim::RomCode ds1822 = sim::romCode(0x22, 0x000005746604);
    RecordingListRenderer list{station.table};

    CycleBench() {
        bus().addSensor(ds18b20, 21.5);
        bus().addRomOnly(registration);
        bus().addSensor(ds18s20, 25.0);
        bus().addSensor(ds1822, -10.125);
        int row = 0;
        for (const sim::RomCode& rom : {ds18b20, registration, ds18s20, ds1822})
            table().SLAVE_ROM[row++] = sim::romIdText(rom);
        table().SLAVE_TEMPERATURE[1] = QStringLiteral("left alone");
    }

    std::optional<QList<Reading>> cycle() {
        return runMeasuringCycle(station, list, messages, kCycleTime);
    }
    QStringList temperatures() const {
        const SlaveTable& t = station.table;
        return {t.SLAVE_TEMPERATURE[0], t.SLAVE_TEMPERATURE[1], t.SLAVE_TEMPERATURE[2],
                t.SLAVE_TEMPERATURE[3]};
    }
    QList<sim::RomCode> sensors() const { return {ds18b20, ds18s20, ds1822}; }
    qsizetype framesOf(const Frame& frame) const { return device.frames().count(frame); }
};

// The bus check, then SKIP ROM and CONVERT T for every sensor.
QList<Frame> cycleStart() {
    return {{'V', 0}, {'T', 0}, {'P', 0}, {'W', onewire::kSkipRom}, {'W', onewire::kConvertT}};
}

// One read of a sensor: reset, MATCH ROM with the code in bus order, READ SCRATCHPAD, nine bytes.
QList<Frame> sensorRead(const sim::RomCode& rom) {
    QList<Frame> frames{{'P', 0}, {'W', onewire::kMatchRom}};
    for (const quint8 byte : rom)
        frames.append({'W', byte});
    frames.append({'W', onewire::kReadScratchpad});
    for (int byte = 0; byte < 9; ++byte)
        frames.append({'R', 0});
    return frames;
}

Reading noAnswer(const sim::RomCode& rom) {
    return {kCycleTime, sim::romIdText(rom), std::nullopt, kUnreadScratchpad,
            ReadingOutcome::NoAnswer};
}

enum class Fault {
    NoPresence,
    Shorted,
    Silent,
    PortMissing,
    VanishesAtFirstRead,
    SilentAtFirstRead
};
enum class SensorState { Healthy, DamagedOnce, DamagedTwice, DamagedAlways, PowerOn };
enum class EndsDuring { Conversion, SecondSensorRead };
enum class CounterState { Healthy, DamagedOnce, DamagedAlways, Missing };

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(SensorState)
Q_DECLARE_METATYPE(EndsDuring)
Q_DECLARE_METATYPE(CounterState)
Q_DECLARE_METATYPE(ReadingOutcome)
Q_DECLARE_METATYPE(std::optional<double>)

class TestMeasuringCycle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void healthyBusConvertsOnceAndReadsEachSensorOnce();
    void withoutSensorRowsNothingIsSent_data();
    void withoutSensorRowsNothingIsSent();
    void eachVerdictAndOneRetry_data();
    void eachVerdictAndOneRetry();
    void aReadingIsNoBetterThanItsId();
    void busNotReadyGivesNoAnswerForEveryRow_data();
    void busNotReadyGivesNoAnswerForEveryRow();
    void aResetWithoutPresenceAddressesNobody();
    void programEndingGivesNothing_data();
    void programEndingGivesNothing();
    void conversionWaitFollowsTheSlowestResolution_data();
    void conversionWaitFollowsTheSlowestResolution();
    void wireTimeAndShortestInterval_data();
    void wireTimeAndShortestInterval();
    void knownResolutionsShortenTheInterval_data();
    void knownResolutionsShortenTheInterval();
    void countersAreReadBesideTheSensors_data();
    void countersAreReadBesideTheSensors();
    void countersAloneNeedNoConversion();
    void humidityMonitorsGiveTheirValues();
    void switchesGiveTheirOutputsAndPins();
    void eightChannelSwitchesGiveTheirOutputsAndPins();
    void voltageMonitorsHaveNoHumidity();
    void monitorsConvertTogether_data();
    void monitorsConvertTogether();
    void otherFamiliesTellTheCyclesOwnSink_data();
    void otherFamiliesTellTheCyclesOwnSink();
    void absentDevicesGiveNoAnswer_data();
    void absentDevicesGiveNoAnswer();
    void damageOptionReachesEveryFamily_data();
    void damageOptionReachesEveryFamily();
    void oneOtherSlaveIsMeasuredOnItsOwn_data();
    void oneOtherSlaveIsMeasuredOnItsOwn();
};

void TestMeasuringCycle::healthyBusConvertsOnceAndReadsEachSensorOnce() {
    CycleBench bench;

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QList<Frame> expected = cycleStart();
    for (const sim::RomCode& rom : bench.sensors())
        expected += sensorRead(rom);
    QCOMPARE(bench.device.frames(), expected);
    QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());
    // One conversion wait for the whole bus, the longest while no resolution is known yet.
    QCOMPARE(bench.elapsedMs(), 750);
    QCOMPARE(bench.list.renderings.size(), 1);
    QCOMPARE(bench.messages.texts, QStringList());

    const SlaveTable& table = bench.table();
    const QList<Reading> read{
        {kCycleTime, table.SLAVE_ROM[0], 21.5, table.SLAVE_SCRATCHPAD[0], ReadingOutcome::Checked},
        {kCycleTime, table.SLAVE_ROM[2], 25.0, table.SLAVE_SCRATCHPAD[2], ReadingOutcome::Checked},
        {kCycleTime, table.SLAVE_ROM[3], -10.125, table.SLAVE_SCRATCHPAD[3],
         ReadingOutcome::Checked}};
    QCOMPARE(*readings, read);
    QCOMPARE(bench.temperatures(),
             (QStringList{"21.50 °C", "left alone", "25.00 °C", "-10.13 °C"}));
    QCOMPARE(table.SLAVE_SCRATCHPAD[1], QString());
    for (const sim::RomCode& rom : bench.sensors())
        QCOMPARE(table.health.value(sim::romIdText(rom)).lastReading,
                 std::optional(ReadingOutcome::Checked));
    QVERIFY(!table.health.contains(table.SLAVE_ROM[1]));
}

void TestMeasuringCycle::withoutSensorRowsNothingIsSent_data() {
    QTest::addColumn<bool>("keepFamily01");

    QTest::newRow("no row in use") << false;
    QTest::newRow("a slave of family 01 only") << true;
}

void TestMeasuringCycle::withoutSensorRowsNothingIsSent() {
    QFETCH(bool, keepFamily01);
    CycleBench bench;
    const QString registration = bench.table().SLAVE_ROM[1];
    SlaveTable::empty(bench.table().SLAVE_ROM);
    if (keepFamily01)
        bench.table().SLAVE_ROM[0] = registration;
    const QList<SlaveTable::Column> before = tableColumns(bench.table());

    const std::optional<QList<Reading>> readings = bench.cycle();
    QCOMPARE(readings, std::optional(QList<Reading>()));
    QCOMPARE(bench.device.frames(), QList<Frame>());
    QCOMPARE(bench.elapsedMs(), 0);
    QVERIFY(tableColumns(bench.table()) == before);
    QCOMPARE(cycleTransactions(bench.table()), 0);
    QCOMPARE(cycleWireTime(bench.table()), std::chrono::milliseconds(0));
}

void TestMeasuringCycle::eachVerdictAndOneRetry_data() {
    QTest::addColumn<SensorState>("state");
    QTest::addColumn<ReadingOutcome>("verdict");
    QTest::addColumn<std::optional<double>>("celsius");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<int>("reads");

    QTest::newRow("healthy: one read") << SensorState::Healthy << ReadingOutcome::Checked
                                       << std::optional(21.5) << "21.50 °C" << 1;
    QTest::newRow("damaged once: the second read counts")
        << SensorState::DamagedOnce << ReadingOutcome::Checked << std::optional(21.5) << "21.50 °C"
        << 2;
    QTest::newRow("damaged twice: no third read")
        << SensorState::DamagedTwice << ReadingOutcome::Damaged << std::optional<double>() << "?"
        << 2;
    QTest::newRow("damaged always") << SensorState::DamagedAlways << ReadingOutcome::Damaged
                                    << std::optional<double>() << "?" << 2;
    // The verdict says what the 85 degrees are; the value is what the sensor holds.
    QTest::newRow("power-on value kept") << SensorState::PowerOn << ReadingOutcome::PowerOn
                                         << std::optional(85.0) << "85.00 °C" << 1;
}

void TestMeasuringCycle::eachVerdictAndOneRetry() {
    QFETCH(SensorState, state);
    QFETCH(ReadingOutcome, verdict);
    QFETCH(std::optional<double>, celsius);
    QFETCH(QString, temperature);
    QFETCH(int, reads);
    CycleBench bench;
    sim::TemperatureSensor& sensor = *bench.bus().sensor(bench.ds18b20);
    switch (state) {
    case SensorState::Healthy:
        break;
    case SensorState::DamagedOnce:
        sensor.damageScratchpadCrc(1);
        break;
    case SensorState::DamagedTwice:
        sensor.damageScratchpadCrc(2);
        break;
    case SensorState::DamagedAlways:
        sensor.damageScratchpadCrc(std::nullopt);
        break;
    case SensorState::PowerOn:
        sensor.setStuckAtPowerOn(true);
        break;
    }

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->size(), 3);
    const Reading& first = readings->at(0);
    QCOMPARE(first.verdict, verdict);
    QCOMPARE(first.celsius, celsius);
    QCOMPARE(first.scratchpad, bench.table().SLAVE_SCRATCHPAD[0]);
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[0], temperature);
    QCOMPARE(bench.table().health.value(first.romId).lastReading, std::optional(verdict));
    // A read again is the same read again, reset and addressing included.
    QList<Frame> expected = cycleStart();
    for (int read = 0; read < reads; ++read)
        expected += sensorRead(bench.ds18b20);
    expected += sensorRead(bench.ds18s20) + sensorRead(bench.ds1822);
    QCOMPARE(bench.device.frames(), expected);
    // The other sensors are read as ever.
    QCOMPARE(readings->at(1).verdict, ReadingOutcome::Checked);
    QCOMPARE(readings->at(2).verdict, ReadingOutcome::Checked);
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringCycle::aReadingIsNoBetterThanItsId() {
    CycleBench bench;
    // Found with a wrong check byte, the slave answers to that code all the same.
    sim::TemperatureSensor& sensor = *bench.bus().sensor(bench.ds18b20);
    sensor.setRomCrcDamaged(true);
    const QString damagedId = sim::romIdText(sensor.busRom());
    bench.table().SLAVE_ROM[0] = damagedId;

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->size(), 3);
    // The scratchpad came whole, yet from a slave nobody can name for sure: damaged, no value.
    const Reading expected{kCycleTime, damagedId, std::nullopt, bench.table().SLAVE_SCRATCHPAD[0],
                           ReadingOutcome::Damaged};
    QCOMPARE(readings->at(0), expected);
    QCOMPARE(readings->at(1).verdict, ReadingOutcome::Checked);
    QCOMPARE(readings->at(2).verdict, ReadingOutcome::Checked);
    // The list line keeps what came, marked for its id.
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[0], QStringLiteral("21.50 °C"));
    QCOMPARE(slaveMark(damagedId, bench.table().health.value(damagedId)), SlaveMark::IdDamaged);
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringCycle::busNotReadyGivesNoAnswerForEveryRow_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("elapsedMs");

    const QString silent = QStringLiteral("INTERFACE antwortet nicht !");
    QTest::newRow("no presence") << Fault::NoPresence << "SLAVE antwortet nicht !" << 3 << 0;
    QTest::newRow("line shorted") << Fault::Shorted << "Kurzschluss gegen GND ?" << 2 << 0;
    QTest::newRow("interface silent") << Fault::Silent << silent << 1 << 1000;
    QTest::newRow("port missing") << Fault::PortMissing << "COM PORT kann nicht geöffnet werden"
                                  << 0 << 0;
    // The conversion wait, then the first byte read waits its second in vain; no other row is
    // tried.
    QTest::newRow("device vanishes at the first byte read")
        << Fault::VanishesAtFirstRead << silent << 5 + 12 << 1750;
    QTest::newRow("interface falls silent at the first byte read")
        << Fault::SilentAtFirstRead << silent << 5 + 12 << 1750;
}

void TestMeasuringCycle::busNotReadyGivesNoAnswerForEveryRow() {
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, frames);
    QFETCH(int, elapsedMs);
    CycleBench bench;
    bench.device.setFault(DeviceFault::NoPresence, fault == Fault::NoPresence);
    bench.device.setFault(DeviceFault::Shorted, fault == Fault::Shorted);
    bench.device.setFault(DeviceFault::Silent, fault == Fault::Silent);
    if (fault == Fault::PortMissing)
        bench.port.setOpenablePorts(QSet<int>{});
    bench.device.onFrame = [&](const Frame& frame) {
        if (frame.command != 'R')
            return;
        if (fault == Fault::VanishesAtFirstRead)
            bench.port.setVanished(true);
        if (fault == Fault::SilentAtFirstRead)
            bench.device.setFault(DeviceFault::Silent, true);
    };

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(*readings, (QList<Reading>{noAnswer(bench.ds18b20), noAnswer(bench.ds18s20),
                                        noAnswer(bench.ds1822)}));
    QCOMPARE(bench.messages.texts, QStringList{message});
    QCOMPARE(bench.device.frames().size(), qsizetype(frames));
    QCOMPARE(bench.elapsedMs(), elapsedMs);
    // As "MESSEN einzeln" shows a row it could not measure.
    QCOMPARE(bench.temperatures(), (QStringList{"?", "left alone", "?", "?"}));
    for (const sim::RomCode& rom : bench.sensors()) {
        const SlaveHealth health = bench.table().health.value(sim::romIdText(rom));
        QCOMPARE(health.lastReading, std::optional(ReadingOutcome::NoAnswer));
        QCOMPARE(health.failedReadings, 1);
    }
    QCOMPARE(bench.list.renderings.size(), 1);
}

void TestMeasuringCycle::aResetWithoutPresenceAddressesNobody() {
    CycleBench bench;
    // Every slave drops off the line once the conversions are started.
    bench.device.onFrame = [&](const Frame& frame) {
        if (frame == Frame{'W', onewire::kConvertT})
            bench.device.setFault(DeviceFault::NoPresence, true);
    };

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(*readings, (QList<Reading>{noAnswer(bench.ds18b20), noAnswer(bench.ds18s20),
                                        noAnswer(bench.ds1822)}));
    // One reset per sensor and nothing after it; the next cycle's bus check tells why.
    QCOMPARE(bench.device.frames(), cycleStart() + QList<Frame>(3, Frame{'P', 0}));
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringCycle::programEndingGivesNothing_data() {
    QTest::addColumn<EndsDuring>("endsDuring");

    QTest::newRow("during the conversion second") << EndsDuring::Conversion;
    QTest::newRow("during the second sensor's read") << EndsDuring::SecondSensorRead;
}

void TestMeasuringCycle::programEndingGivesNothing() {
    QFETCH(EndsDuring, endsDuring);
    CycleBench bench;
    bench.table().SLAVE_TEMPERATURE[2] = QStringLiteral("old");
    const QList<SlaveTable::Column> before = tableColumns(bench.table());
    // The bus check, the conversion, the first sensor's read, the second's up to its first byte.
    const int secondSensorsFirstRead = 5 + 20 + 12;
    bench.device.onFrame = [&](const Frame& frame) {
        if (endsDuring == EndsDuring::Conversion && frame == Frame{'W', onewire::kConvertT})
            bench.clock.schedule(bench.clock.now() + std::chrono::milliseconds(500),
                                 [&] { bench.link().requestEnd(); });
        if (endsDuring == EndsDuring::SecondSensorRead &&
            bench.device.frames().size() == secondSensorsFirstRead)
            bench.link().requestEnd();
    };

    QVERIFY(!bench.cycle());
    QCOMPARE(bench.list.renderings.size(), 0);
    QCOMPARE(bench.messages.texts, QStringList());
    if (endsDuring == EndsDuring::Conversion) {
        // The wait was cut short, nothing was read and nothing changed.
        QCOMPARE(bench.elapsedMs(), 500);
        QCOMPARE(bench.device.frames(), cycleStart());
        QVERIFY(tableColumns(bench.table()) == before);
    } else {
        QCOMPARE(bench.device.frames().size(), qsizetype(secondSensorsFirstRead));
        QCOMPARE(bench.device.frames().constLast(), (Frame{'R', 0}));
        // The sensor being read keeps what it showed.
        QCOMPARE(bench.table().SLAVE_TEMPERATURE[2], QStringLiteral("old"));
    }
}

void TestMeasuringCycle::conversionWaitFollowsTheSlowestResolution_data() {
    QTest::addColumn<int>("ds18b20Bits"); // 0: its resolution is not known
    QTest::addColumn<int>("ds1822Bits");
    QTest::addColumn<bool>("withDs18s20");
    QTest::addColumn<int>("waitUs");
    QTest::newRow("nothing known: as long as 12 bits") << 0 << 0 << true << 750'000;
    QTest::newRow("one not known: as long as 12 bits") << 9 << 0 << false << 750'000;
    QTest::newRow("all 12 bits") << 12 << 12 << false << 750'000;
    QTest::newRow("9 bits, a DS18S20 counts as 750 ms") << 9 << 9 << true << 750'000;
    QTest::newRow("9 bits") << 9 << 9 << false << 93'750;
    QTest::newRow("10 bits") << 10 << 10 << false << 187'500;
    QTest::newRow("9 and 11 bits: the slower") << 9 << 11 << false << 375'000;
}

void TestMeasuringCycle::conversionWaitFollowsTheSlowestResolution() {
    QFETCH(int, ds18b20Bits);
    QFETCH(int, ds1822Bits);
    QFETCH(bool, withDs18s20);
    QFETCH(int, waitUs);
    CycleBench bench;
    if (!withDs18s20)
        bench.table().SLAVE_ROM[2] = sim::romIdText(sim::romCode(0x01, 9));
    for (const auto& [row, bits] : {std::pair{0, ds18b20Bits}, std::pair{3, ds1822Bits}}) {
        if (bits != 0)
            QCOMPARE(
                applySensorSettings(bench.station, bench.table().SLAVE_ROM[row], {75, 70, bits})
                    .result,
                SettingResult::Done);
    }
    const int transactions = cycleTransactions(bench.table());
    QCOMPARE(cycleWireTime(bench.table()),
             std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(waitUs) +
                                                          transactions * CommandLink::kWireTime));

    // The wait is the only virtual time a cycle takes.
    const auto start = bench.clock.now();
    QVERIFY(bench.cycle());
    QCOMPARE(bench.clock.now() - start,
             std::chrono::nanoseconds(std::chrono::microseconds(waitUs)));
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestMeasuringCycle::wireTimeAndShortestInterval_data() {
    QTest::addColumn<int>("sensors");
    QTest::addColumn<int>("transactions");
    QTest::addColumn<int>("wireMs");
    QTest::addColumn<int>("shortestSeconds");

    // 8.333333 ms a transaction after the 750 ms conversion, rounded up.
    QTest::newRow("no sensor: never faster than a second") << 0 << 0 << 0 << 1;
    QTest::newRow("one sensor") << 1 << 25 << 959 << 1;
    QTest::newRow("three sensors") << 3 << 65 << 1292 << 2;
    QTest::newRow("twenty sensors") << 20 << 405 << 4125 << 5;
    QTest::newRow("every row a sensor") << SlaveTable::kRowCount << 20025 << 167625 << 168;
}

void TestMeasuringCycle::knownResolutionsShortenTheInterval_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("wireMs");
    QTest::addColumn<int>("shortestSeconds");
    // Twenty DS18B20s: 405 transactions, 3375 ms on the wire, and the conversion.
    QTest::newRow("9 bits") << 9 << 3469 << 4;
    QTest::newRow("10 bits") << 10 << 3563 << 4;
    QTest::newRow("11 bits") << 11 << 3750 << 4;
    QTest::newRow("12 bits") << 12 << 4125 << 5;
}

void TestMeasuringCycle::knownResolutionsShortenTheInterval() {
    QFETCH(int, bits);
    QFETCH(int, wireMs);
    QFETCH(int, shortestSeconds);
    SlaveTable table;
    // 50 05 4B 46 cfg FF 0C 10 and the check byte, as a DS18B20 at that resolution reads.
    std::array<quint8, 9> bytes{0x50, 0x05, 0x4B, 0x46, configRegister(bits), 0xFF, 0x0C, 0x10, 0};
    bytes[8] = sim::crc8(std::span(bytes).first<8>());
    QString scratchpad;
    for (const quint8 byte : bytes)
        scratchpad.prepend(QString::asprintf("%02X", byte));
    for (int row = 0; row < 20; ++row) {
        table.SLAVE_ROM[row] = sim::romIdText(sim::romCode(0x28, row + 1));
        table.SLAVE_SCRATCHPAD[row] = scratchpad;
    }
    QCOMPARE(cycleWireTime(table), std::chrono::milliseconds(wireMs));
    QCOMPARE(shortestIntervalSeconds(table), shortestSeconds);
}

void TestMeasuringCycle::wireTimeAndShortestInterval() {
    QFETCH(int, sensors);
    QFETCH(int, transactions);
    QFETCH(int, wireMs);
    QFETCH(int, shortestSeconds);
    SlaveTable table;
    // Rows of family 01 beside them count for nothing.
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        table.SLAVE_ROM[row] = sim::romIdText(sim::romCode(row < sensors ? 0x28 : 0x01, row + 1));

    QCOMPARE(cycleTransactions(table), transactions);
    QCOMPARE(cycleWireTime(table), std::chrono::milliseconds(wireMs));
    QCOMPARE(shortestIntervalSeconds(table), shortestSeconds);
}

void TestMeasuringCycle::countersAreReadBesideTheSensors_data() {
    QTest::addColumn<CounterState>("state");
    QTest::addColumn<ReadingOutcome>("verdict");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("shown");

    QTest::newRow("healthy") << CounterState::Healthy << ReadingOutcome::Checked << 1
                             << "A 4294967295 / B 7";
    QTest::newRow("damaged once: the second read counts")
        << CounterState::DamagedOnce << ReadingOutcome::Checked << 2 << "A 4294967295 / B 7";
    QTest::newRow("damaged always")
        << CounterState::DamagedAlways << ReadingOutcome::Damaged << 2 << "?";
    // Its pages read as all FF: nobody drove the line.
    QTest::newRow("not on the bus")
        << CounterState::Missing << ReadingOutcome::NoAnswer << 2 << "?";
}

void TestMeasuringCycle::countersAreReadBesideTheSensors() {
    QFETCH(CounterState, state);
    QFETCH(ReadingOutcome, verdict);
    QFETCH(int, reads);
    QFETCH(QString, shown);
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(sim::Ds2423::kFamily, 0x000005746605);
    if (state != CounterState::Missing) {
        sim::Ds2423& counter = bench.bus().addDs2423(rom);
        counter.setCounter(sim::Ds2423::kInputAPage, 0xFFFFFFFF);
        counter.setCounter(sim::Ds2423::kInputBPage, 7);
        // A read sends two pages; the first of each read is damaged.
        if (state == CounterState::DamagedOnce)
            counter.damagePageCrcs(1);
        if (state == CounterState::DamagedAlways)
            counter.damagePageCrcs(4);
    }
    // Between the DS18B20 and the DS18S20.
    bench.table().SLAVE_ROM[1] = sim::romIdText(rom);

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->size(), 4);
    const Reading& counted = readings->at(1);
    QCOMPARE(counted.romId, sim::romIdText(rom));
    QCOMPARE(counted.verdict, verdict);
    QCOMPARE(counted.celsius, std::nullopt);
    if (verdict == ReadingOutcome::Checked)
        QCOMPARE(counted.values,
                 (QList<ReadingValue>{{"counter.A", "", 4294967295.0}, {"counter.B", "", 7.0}}));
    else
        QVERIFY(counted.values.isEmpty());
    QCOMPARE(bench.framesOf(Frame{'W', sim::Ds2423::kReadMemoryCounter}), qsizetype(reads));
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], shown);
    QCOMPARE(bench.table().health.value(counted.romId).lastReading, std::optional(verdict));
    // The sensors around it are read as ever.
    for (const int index : {0, 2, 3})
        QCOMPARE(readings->at(index).verdict, ReadingOutcome::Checked);
    if (state == CounterState::Healthy)
        QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringCycle::countersAloneNeedNoConversion() {
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(sim::Ds2423::kFamily, 0x000005746605);
    bench.bus().addDs2423(rom).setCounter(sim::Ds2423::kInputAPage, 1200);
    SlaveTable::empty(bench.table().SLAVE_ROM);
    bench.table().SLAVE_ROM[5] = sim::romIdText(rom);

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->size(), 1);
    QCOMPARE(readings->first().values.value(0), (ReadingValue{"counter.A", "", 1200.0}));
    QCOMPARE(bench.framesOf(Frame{'W', onewire::kConvertT}), 0);
    QCOMPARE(bench.elapsedMs(), 0);
    QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());
    QCOMPARE(cycleWireTime(bench.table()),
             std::chrono::ceil<std::chrono::milliseconds>(cycleTransactions(bench.table()) *
                                                          CommandLink::kWireTime));
}

void TestMeasuringCycle::humidityMonitorsGiveTheirValues() {
    CycleBench bench;
    const sim::RomCode healthy = sim::romCode(sim::Ds2438::kFamily, 0x000005746606);
    const sim::RomCode damaged = sim::romCode(sim::Ds2438::kFamily, 0x000005746607);
    sim::Ds2438& monitor = bench.bus().addDs2438(healthy, 20.0);
    monitor.setVdd(5.0);
    monitor.setVad(2.37);
    bench.bus().addDs2438(damaged, 20.0).damageScratchpadCrcs(1000);
    bench.table().SLAVE_ROM[1] = sim::romIdText(healthy);

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    const Reading& read = readings->at(1);
    QCOMPARE(read.verdict, ReadingOutcome::Checked);
    QCOMPARE(read.celsius, std::optional(20.0));
    QCOMPARE(read.values.size(), 3);
    QCOMPARE(read.values[0], (ReadingValue{"VDD", "V", 5.0}));
    QCOMPARE(read.values[1], (ReadingValue{"VAD", "V", 2.37}));
    // HIH-4000: (2.37 / 5 - 0.16) / 0.0062 / (1.0546 - 0.00216 * 20), as owserver gives it.
    QCOMPARE(read.values[2].quantity, QStringLiteral("humidity"));
    QCOMPARE(read.values[2].unit, QStringLiteral("%RH"));
    QVERIFY(qAbs(read.values[2].value - 50.0743) < 0.0001);
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], QStringLiteral("20.00 °C / 50.1 %RH"));
    // Its wire time is what the cycle takes on a healthy bus; the device is left on VDD.
    QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());
    // Its temperature converts with the sensors'; then VAD and VDD, 10 ms each.
    QCOMPARE(bench.elapsedMs(), 750 + 20);
    QCOMPARE(monitor.page(0)[0] & sim::Ds2438::kAdBit, sim::Ds2438::kAdBit);
    QCOMPARE(bench.framesOf(Frame{'W', sim::Ds2438::kCopyScratchpad}), 0);

    // One whose every page fails its check has no value.
    bench.table().SLAVE_ROM[1] = sim::romIdText(damaged);
    const std::optional<QList<Reading>> again = bench.cycle();
    QVERIFY(again);
    QCOMPARE(again->at(1).verdict, ReadingOutcome::Damaged);
    QCOMPARE(again->at(1).celsius, std::nullopt);
    QVERIFY(again->at(1).values.isEmpty());
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], QStringLiteral("?"));
    QCOMPARE(bench.table().health.value(again->at(1).romId).lastReading,
             std::optional(ReadingOutcome::Damaged));
}

void TestMeasuringCycle::switchesGiveTheirOutputsAndPins() {
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(sim::Ds2413::kFamily, 0x000005746608);
    sim::Ds2413& device = bench.bus().addDs2413(rom);
    // Output B switched on; a closed contact pulls pin A low.
    QCOMPARE(switchDs2413(bench.station, sim::romIdText(rom), 1, true).result, SwitchResult::Done);
    device.setExternalLevel(0, false);
    bench.device.clearFrames();
    bench.table().SLAVE_ROM[1] = sim::romIdText(rom);

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    const Reading& read = readings->at(1);
    QCOMPARE(read.verdict, ReadingOutcome::Checked);
    QCOMPARE(read.celsius, std::nullopt);
    const QString state = kStateUnit;
    QCOMPARE(read.values, (QList<ReadingValue>{{"PIO.A", state, 0.0},
                                               {"PIO.B", state, 1.0},
                                               {"sensed.A", state, 0.0},
                                               {"sensed.B", state, 0.0}}));
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], QStringLiteral("A aus / B ein"));
    QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());

    // Status bytes that fail their check twice give no state.
    device.damageStatusBytes(2);
    const std::optional<QList<Reading>> damaged = bench.cycle();
    QVERIFY(damaged);
    QCOMPARE(damaged->at(1).verdict, ReadingOutcome::Damaged);
    QVERIFY(damaged->at(1).values.isEmpty());
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], QStringLiteral("?"));
}

void TestMeasuringCycle::eightChannelSwitchesGiveTheirOutputsAndPins() {
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(sim::Ds2408::kFamily, 0x000005746609);
    sim::Ds2408& device = bench.bus().addDs2408(rom);
    QCOMPARE(switchDs2408(bench.station, sim::romIdText(rom), 3, true).result, SwitchResult::Done);
    device.setExternalLevel(5, false);
    bench.device.clearFrames();
    bench.table().SLAVE_ROM[1] = sim::romIdText(rom);

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    const Reading& read = readings->at(1);
    QCOMPARE(read.verdict, ReadingOutcome::Checked);
    QCOMPARE(read.values.size(), 16);
    QStringList on;
    for (const ReadingValue& value : read.values) {
        QCOMPARE(value.unit, QString(kStateUnit));
        if (value.value != 0)
            on << value.quantity;
    }
    // Output 3 pulls its own pin low, a contact outside pin 5.
    QCOMPARE(on, (QStringList{"PIO.3", "sensed.0", "sensed.1", "sensed.2", "sensed.4", "sensed.6",
                              "sensed.7"}));
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], QStringLiteral("ein: 3"));
    QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());
}

// A DS2438 named as a monitor of a voltage alone: a humidity from its VAD would mean nothing.
void TestMeasuringCycle::voltageMonitorsHaveNoHumidity() {
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(sim::Ds2438::kFamily, 0x000005746606);
    sim::Ds2438& monitor = bench.bus().addDs2438(rom, 20.0);
    monitor.setVdd(5.0);
    monitor.setVad(1.25);
    bench.table().SLAVE_ROM[1] = sim::romIdText(rom).toLower();
    bench.station.voltageMonitors = {sim::romIdText(rom)};

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->at(1).verdict, ReadingOutcome::Checked);
    QCOMPARE(readings->at(1).values, (QList<ReadingValue>{{"VDD", "V", 5.0}, {"VAD", "V", 1.25}}));
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], QStringLiteral("20.00 °C / 1.25 V"));
}

void TestMeasuringCycle::monitorsConvertTogether_data() {
    QTest::addColumn<bool>("withSensors");
    QTest::addColumn<int>("waitedMs");
    // Their temperature converts with the sensors', or waits its own 10 ms.
    QTest::newRow("beside sensors") << true << 750 + 20;
    QTest::newRow("alone") << false << 10 + 20;
}

// Every DS2438 converts its temperature, VAD and VDD at once with the others: one CONVERT T and
// two CONVERT V for the bus, however many there are, and each keeps its own values.
void TestMeasuringCycle::monitorsConvertTogether() {
    QFETCH(bool, withSensors);
    QFETCH(int, waitedMs);
    CycleBench bench;
    if (!withSensors)
        SlaveTable::empty(bench.table().SLAVE_ROM);
    const double inputs[] = {1.00, 2.37, 3.10};
    for (int index = 0; index < 3; ++index) {
        const sim::RomCode rom = sim::romCode(sim::Ds2438::kFamily, 0x000005746610 + index);
        sim::Ds2438& monitor = bench.bus().addDs2438(rom, 10.0 * index);
        monitor.setVdd(5.0);
        monitor.setVad(inputs[index]);
        bench.table().SLAVE_ROM[4 + index] = sim::romIdText(rom);
    }

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    for (int index = 0; index < 3; ++index) {
        const Reading& read = readings->at(readings->size() - 3 + index);
        QCOMPARE(read.verdict, ReadingOutcome::Checked);
        QCOMPARE(read.celsius, std::optional(10.0 * index));
        QCOMPARE(read.values.mid(0, 2),
                 (QList<ReadingValue>{{"VDD", "V", 5.0}, {"VAD", "V", inputs[index]}}));
    }
    QCOMPARE(bench.framesOf(Frame{'W', onewire::kConvertT}), 1);
    QCOMPARE(bench.framesOf(Frame{'W', sim::Ds2438::kConvertV}), 2);
    QCOMPARE(bench.elapsedMs(), waitedMs);
    QCOMPARE(qsizetype(cycleTransactions(bench.table())), bench.device.frames().size());
    QCOMPARE(cycleWireTime(bench.table()),
             std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(waitedMs) +
                                                          cycleTransactions(bench.table()) *
                                                              CommandLink::kWireTime));
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringCycle::otherFamiliesTellTheCyclesOwnSink_data() {
    QTest::addColumn<int>("family");
    QTest::newRow("DS2423") << int(sim::Ds2423::kFamily);
    QTest::newRow("DS2438") << int(sim::Ds2438::kFamily);
    QTest::newRow("DS2413") << int(sim::Ds2413::kFamily);
    QTest::newRow("DS2408") << int(sim::Ds2408::kFamily);
}

void TestMeasuringCycle::absentDevicesGiveNoAnswer_data() {
    otherFamiliesTellTheCyclesOwnSink_data();
}

// A device gone from a bus that answers reads as all 1s: nobody answered, which is no damage,
// and it is not asked twice.
void TestMeasuringCycle::absentDevicesGiveNoAnswer() {
    QFETCH(int, family);
    CycleBench bench;
    const QString absent = sim::romIdText(sim::romCode(quint8(family), 0x00000574660B));
    bench.table().SLAVE_ROM[1] = absent;

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->at(1).verdict, ReadingOutcome::NoAnswer);
    QVERIFY(readings->at(1).values.isEmpty());
    QCOMPARE(bench.table().health.value(absent).lastReading,
             std::optional(ReadingOutcome::NoAnswer));
    for (const int index : {0, 2, 3})
        QCOMPARE(readings->at(index).verdict, ReadingOutcome::Checked);
    QCOMPARE(bench.messages.texts, QStringList());
}

// A series hands the cycle a sink that tells an outage once and never waits for a click; a read
// that told the station's own messages (the window's boxes) instead would stop the series.
void TestMeasuringCycle::otherFamiliesTellTheCyclesOwnSink() {
    QFETCH(int, family);
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(quint8(family), 0x00000574660A);
    QCOMPARE(sim::addSlaves(bench.bus(), sim::romIdText(rom)), QString());
    SlaveTable::empty(bench.table().SLAVE_ROM);
    bench.table().SLAVE_ROM[0] = sim::romIdText(rom);
    // The interface falls silent when the device is addressed.
    bench.device.onFrame = [&](const Frame& frame) {
        if (frame == Frame{'W', onewire::kMatchRom})
            bench.device.setFault(DeviceFault::Silent, true);
    };
    RecordingMessages series;

    const std::optional<QList<Reading>> readings =
        runMeasuringCycle(bench.station, bench.list, series, kCycleTime);
    QVERIFY(readings);
    QCOMPARE(readings->size(), 1);
    QCOMPARE(readings->first().verdict, ReadingOutcome::NoAnswer);
    QCOMPARE(series.texts, QStringList{QStringLiteral("INTERFACE antwortet nicht !")});
    QCOMPARE(bench.messages.texts, QStringList());
}

void TestMeasuringCycle::damageOptionReachesEveryFamily_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<ReadingOutcome>("verdict");
    for (const int family : {int(sim::Ds2423::kFamily), int(sim::Ds2438::kFamily),
                             int(sim::Ds2413::kFamily), int(sim::Ds2408::kFamily)}) {
        const QByteArray name = QByteArray::number(family, 16);
        // One damaged read is read once more; every read damaged gives no value.
        QTest::newRow(name + ":1") << family << ":1" << ReadingOutcome::Checked;
        QTest::newRow(name + " always") << family << "" << ReadingOutcome::Damaged;
    }
}

// quentaris-sim's --damage-scratchpad damages each family's own check-protected read.
void TestMeasuringCycle::damageOptionReachesEveryFamily() {
    QFETCH(int, family);
    QFETCH(QString, reads);
    QFETCH(ReadingOutcome, verdict);
    CycleBench bench;
    const QString romId = sim::romIdText(sim::romCode(quint8(family), 0x00000574660E));
    QCOMPARE(sim::addSlaves(bench.bus(), romId), QString());
    QCOMPARE(sim::damageScratchpadCrc(bench.bus(), romId + reads), QString());
    bench.table().SLAVE_ROM[1] = romId;

    const std::optional<QList<Reading>> readings = bench.cycle();
    QVERIFY(readings);
    QCOMPARE(readings->at(1).verdict, verdict);
    QCOMPARE(readings->at(1).values.isEmpty(), verdict != ReadingOutcome::Checked);
}

void TestMeasuringCycle::oneOtherSlaveIsMeasuredOnItsOwn_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("shown");
    QTest::newRow("DS2423") << int(sim::Ds2423::kFamily) << "A 0 / B 0";
    QTest::newRow("DS2438") << int(sim::Ds2438::kFamily) << "20.00 °C / 50.1 %RH";
    QTest::newRow("DS2413") << int(sim::Ds2413::kFamily) << "A aus / B aus";
    QTest::newRow("DS2408") << int(sim::Ds2408::kFamily) << "alle aus";
}

// "MESSEN einzeln" measures a counter, monitor or switch as a cycle reads it, on its own; a
// sensor's row stays with its own procedure, and a device gone reads as no answer.
void TestMeasuringCycle::oneOtherSlaveIsMeasuredOnItsOwn() {
    QFETCH(int, family);
    QFETCH(QString, shown);
    CycleBench bench;
    const sim::RomCode rom = sim::romCode(quint8(family), 0x00000574660C);
    QCOMPARE(sim::addSlaves(bench.bus(), sim::romIdText(rom)), QString());
    const QString romId = sim::romIdText(rom);
    bench.table().SLAVE_ROM[1] = romId;
    bench.device.clearFrames();

    QVERIFY(!measureOtherSlave(bench.station, 0, bench.table().SLAVE_ROM[0]));
    QCOMPARE(bench.device.frames().size(), 0);
    QVERIFY(measureOtherSlave(bench.station, 1, romId));
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[1], shown);
    QCOMPARE(bench.table().health.value(romId).lastReading, std::optional(ReadingOutcome::Checked));
    // No other sensor converted.
    QCOMPARE(bench.framesOf(Frame{'W', onewire::kSkipRom}), 0);

    const QString absent = sim::romIdText(sim::romCode(quint8(family), 0x00000574660D));
    bench.table().SLAVE_ROM[2] = absent;
    QVERIFY(measureOtherSlave(bench.station, 2, absent));
    QCOMPARE(bench.table().SLAVE_TEMPERATURE[2], QStringLiteral("?"));
    QCOMPARE(bench.table().health.value(absent).lastReading,
             std::optional(ReadingOutcome::NoAnswer));
    QCOMPARE(bench.messages.texts, QStringList());
}

QTEST_GUILESS_MAIN(TestMeasuringCycle)
#include "tst_measuring_cycle.moc"
