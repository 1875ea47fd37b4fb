#include "RecordingListRenderer.h"
#include "SimStation.h"
#include "history/CsvExport.h"
#include "history/HistoryLog.h"
#include "history/MeasuringCycle.h"
#include "sim/Ds2438.h"
#include "sim/RomCode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr qint64 kCycleTime = 1'700'000'000'000;

using ScratchpadBytes = std::array<quint8, 8>;

// Bytes 0..7 of a DS18B20 or DS1822 at 12 bits with this register.
ScratchpadBytes sixteenths(quint16 temperatureRegister) {
    return {quint8(temperatureRegister),
            quint8(temperatureRegister >> 8),
            0x4B,
            0x46,
            0x7F,
            0xFF,
            0x0C,
            0x10};
}

// Bytes 0..7 of a DS18S20 with this register, COUNT_REMAIN and COUNT_PER_C.
ScratchpadBytes halfDegrees(quint16 temperatureRegister, quint8 countRemain, quint8 perDegree) {
    return {quint8(temperatureRegister),
            quint8(temperatureRegister >> 8),
            0x4B,
            0x46,
            0xFF,
            0xFF,
            countRemain,
            perDegree};
}

// What one cycle gives of the slave `romId`, put in the list's first row: its one reading.
std::optional<Reading> cycleReading(SimStation& sim, const QString& romId) {
    sim.table().SLAVE_ROM[0] = romId;
    RecordingListRenderer list{sim.table()};
    const std::optional<QList<Reading>> readings =
        runMeasuringCycle(sim.station, list, sim.messages, kCycleTime);
    if (!readings || readings->size() != 1)
        return std::nullopt;
    return readings->first();
}

} // namespace

Q_DECLARE_METATYPE(ScratchpadBytes)
Q_DECLARE_METATYPE(std::optional<double>)

class TestImplausibleReadings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void temperaturesNoSensorMeasuresAreNoReadings_data();
    void temperaturesNoSensorMeasuresAreNoReadings();
    void monitorValuesOutsideTheirRangeAreNoReadings_data();
    void monitorValuesOutsideTheirRangeAreNoReadings();
};

void TestImplausibleReadings::temperaturesNoSensorMeasuresAreNoReadings_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<ScratchpadBytes>("bytes");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<std::optional<double>>("celsius");

    const std::optional<double> none;
    // Each family measures what its datasheet says: -55 to +125 degC, the DS28EA00 -40 to
    // +85 degC. Random bytes pass CRC8 one time in 256.
    QTest::newRow("DS18B20 at -1402.75") << 0x28 << sixteenths(0xA854) << "implausible" << none;
    QTest::newRow("DS18B20 a sixteenth above +125")
        << 0x28 << sixteenths(0x07D1) << "implausible" << none;
    QTest::newRow("DS1822 a sixteenth below -55")
        << 0x22 << sixteenths(0xFC8F) << "implausible" << none;
    QTest::newRow("DS18S20 at -792.5")
        << 0x10 << halfDegrees(0xF9CE, 0x04, 0x10) << "implausible" << none;
    QTest::newRow("DS18S20 counts that mean nothing")
        << 0x10 << halfDegrees(0x0032, 0x11, 0x10) << "implausible" << none;
    // The ends of the range are readings.
    QTest::newRow("DS18B20 at +125")
        << 0x28 << sixteenths(0x07D0) << "checked" << std::optional(125.0);
    QTest::newRow("DS1822 at -55")
        << 0x22 << sixteenths(0xFC90) << "checked" << std::optional(-55.0);
    QTest::newRow("DS18S20 at +125")
        << 0x10 << halfDegrees(0x00FA, 0x0C, 0x10) << "checked" << std::optional(125.0);
    QTest::newRow("DS28EA00 at +100, which a DS18B20 measures")
        << 0x42 << sixteenths(0x0640) << "implausible" << none;
    QTest::newRow("DS28EA00 a sixteenth above +85")
        << 0x42 << sixteenths(0x0551) << "implausible" << none;
    QTest::newRow("DS28EA00 a sixteenth below -40")
        << 0x42 << sixteenths(0xFD7F) << "implausible" << none;
    QTest::newRow("DS28EA00 at -40")
        << 0x42 << sixteenths(0xFD80) << "checked" << std::optional(-40.0);
}

// From the cycle through the slave's mark, the log, the plot and the
// CSV export: a temperature outside the range is no value anywhere, and its verdict goes along.
void TestImplausibleReadings::temperaturesNoSensorMeasuresAreNoReadings() {
    QFETCH(int, family);
    QFETCH(ScratchpadBytes, bytes);
    QFETCH(QString, verdict);
    QFETCH(std::optional<double>, celsius);
    const bool implausible = !celsius;

    SimStation sim;
    const sim::RomCode rom = sim::romCode(quint8(family), 0x1234);
    const QString romId = sim::romIdText(rom);
    sim.bus().addSensor(rom, 20.0).setRawScratchpad(bytes);

    const std::optional<Reading> reading = cycleReading(sim, romId);
    QVERIFY(reading);
    QCOMPARE(verdictWord(reading->verdict), verdict);
    QCOMPARE(reading->celsius, celsius);
    const QList<Reading> readings{*reading};
    QVERIFY(sim.messages.texts.isEmpty());

    // The list line shows no temperature and the damaged mark's colour, saying why.
    const SlaveHealth health = sim.table().health.value(romId);
    QCOMPARE(sim.table().SLAVE_TEMPERATURE[0] == QStringLiteral("?"), implausible);
    QCOMPARE(health.failedReadings, implausible ? 1 : 0);
    QCOMPARE(slaveMarkText(slaveMark(romId, health)),
             implausible
                 ? QStringLiteral("Messwert unplausibel: außerhalb des Messbereichs des Bausteins")
                 : slaveMarkText(SlaveMark::Checked));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("QUENTARIS.sqlite"));
    HistoryLog log(path);
    QVERIFY2(log.open(), qPrintable(log.errorText()));
    QVERIFY2(log.appendCycle(readings), qPrintable(log.errorText()));
    // Closed and opened again, the log is still recognised as whole.
    log.close();
    QVERIFY2(log.open(), qPrintable(log.errorText()));

    QList<Reading> logged;
    QVERIFY(log.forEachReading(kCycleTime, kCycleTime, [&](const Reading& r) { logged << r; }));
    QCOMPARE(logged, readings);
    const QList<PlotSeries> plot = log.plotSeries(kCycleTime - 1000, kCycleTime + 1000, 10);
    QCOMPARE(plot.size(), 1);
    QCOMPARE(plot[0].buckets.size(), 1);
    QCOMPARE(plot[0].buckets[0].maximum, celsius);

    const QString csv = folder.filePath(QStringLiteral("export.csv"));
    QString error;
    QVERIFY2(exportCsv(
                 log, kCycleTime, kCycleTime, QTimeZone::utc(),
                 [](const QString&) { return QString(); }, csv, error),
             qPrintable(error));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray row = file.readAll().split('\n').value(1).trimmed();
    const QList<QByteArray> fields = row.split(',');
    QCOMPARE(fields.value(4), verdict.toUtf8());
    QCOMPARE(fields.value(3).isEmpty(), implausible);
    QCOMPARE(fields.value(7), fields.value(3));
}

void TestImplausibleReadings::monitorValuesOutsideTheirRangeAreNoReadings_data() {
    QTest::addColumn<double>("celsius");
    QTest::addColumn<double>("vdd");
    QTest::addColumn<double>("vad");
    QTest::addColumn<bool>("humidity");    // an HIH-4000 on VAD, else a voltage alone
    QTest::addColumn<QString>("listText"); // "?" for an implausible reading

    const QString none = QStringLiteral("?");
    // The DS2438 measures -55 to +125 degC and 0 to 10 V; the HIH-4000 is accurate to 3.5 %RH.
    QTest::newRow("50 %RH at 20 degC") << 20.0 << 5.0 << 2.37 << true << "20.00 °C / 50.1 %RH";
    QTest::newRow("at -55 degC") << -55.0 << 5.0 << 2.37 << true << "-55.00 °C / 43.2 %RH";
    QTest::newRow("a 32nd below -55 degC") << -55.03125 << 5.0 << 2.37 << true << none;
    QTest::newRow("a 32nd above +125 degC") << 125.03125 << 5.0 << 2.37 << true << none;
    QTest::newRow("VDD at 10 V") << 20.0 << 10.0 << 2.37 << true << "20.00 °C / 12.3 %RH";
    QTest::newRow("VDD at 10.01 V") << 20.0 << 10.01 << 2.37 << true << none;
    QTest::newRow("a voltage alone, VAD at 10 V")
        << 20.0 << 5.0 << 10.0 << false << "20.00 °C / 10.00 V";
    QTest::newRow("a voltage alone, VAD at 10.01 V") << 20.0 << 5.0 << 10.01 << false << none;
    // -25.5 %RH: the sensor gives nothing at all.
    QTest::newRow("VAD at 0 V") << 20.0 << 5.0 << 0.0 << true << none;
    // Within the sensor's accuracy beyond the scale: the nearer end.
    QTest::newRow("-3.19 %RH") << 20.0 << 5.0 << 0.70 << true << "20.00 °C / 0.0 %RH";
    QTest::newRow("-3.51 %RH") << 20.0 << 5.0 << 0.69 << true << none;
    QTest::newRow("103.34 %RH") << 20.0 << 5.0 << 4.04 << true << "20.00 °C / 100.0 %RH";
    QTest::newRow("103.66 %RH") << 20.0 << 5.0 << 4.05 << true << none;
}

// A DS2438's reading in the cycle: outside its range it has no value at all, and its verdict
// and mark tell why.
void TestImplausibleReadings::monitorValuesOutsideTheirRangeAreNoReadings() {
    QFETCH(double, celsius);
    QFETCH(double, vdd);
    QFETCH(double, vad);
    QFETCH(bool, humidity);
    QFETCH(QString, listText);
    const bool implausible = listText == QStringLiteral("?");

    SimStation sim;
    const sim::RomCode rom = sim::romCode(sim::Ds2438::kFamily, 0x2438);
    const QString romId = sim::romIdText(rom);
    sim::Ds2438& monitor = sim.bus().addDs2438(rom, celsius);
    monitor.setVdd(vdd);
    monitor.setVad(vad);
    if (!humidity)
        sim.station.voltageMonitors.insert(romId);

    const std::optional<Reading> reading = cycleReading(sim, romId);
    QVERIFY(reading);
    QCOMPARE(reading->verdict, implausible ? ReadingOutcome::Implausible : ReadingOutcome::Checked);
    QCOMPARE(reading->celsius.has_value(), !implausible);
    QCOMPARE(reading->values.size(), implausible ? 0 : humidity ? 3 : 2);
    QCOMPARE(sim.table().SLAVE_TEMPERATURE[0], listText);
    QVERIFY(sim.messages.texts.isEmpty());
    const SlaveHealth health = sim.table().health.value(romId);
    QCOMPARE(slaveMark(romId, health) == SlaveMark::ImplausibleValue, implausible);
    QCOMPARE(health.failedReadings, implausible ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestImplausibleReadings)
#include "tst_implausible_readings.moc"
