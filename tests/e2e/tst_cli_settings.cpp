/*
 * Runs the command-line tool's configure, measure, search and alarms commands as separate
 * processes against a simulated bus and checks their exit codes, stderr and JSON or CSV output.
 * Each test gets a fresh temporary folder from init, starts the simulator through serve with its
 * own options, then calls cli, which appends that folder and the port so each run reaches the same
 * simulator. Settings written by one run stay in the simulator for later runs of the same test,
 * which is how the tests check them. cleanup stops the simulator before deleting the folder.
 */
#include "CliProcess.h"
#include "SimulatorProcess.h"
#include "sim/RomCode.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// The simulator and every CLI call are given this same port number, so they meet on one bus.
constexpr int kPort = 3;

// The demo bus: DS18B20s at 21.5, -10.125 and 25.0625 degC, a DS18S20 at 25, a DS1822 at 0.5.
QString demoId(int family, int serial) {
    // Builds the ROM id text from a family code and a serial number. The default bus answers to
    // family 0x28 serials 1 to 3, 0x10 serial 4, 0x22 serial 5 and 0x01 serial 6.
    return sim::romIdText(sim::romCode(quint8(family), quint64(serial)));
}

// Parses output as one JSON object per line, skipping blank lines.
QList<QJsonObject> jsonLines(const QByteArray& bytes) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Any line that is not an object empties the whole result, so later size and value checks
        // fail rather than pass on part of the output.
        if (!document.isObject())
            return {};
        objects << document.object();
    }
    return objects;
}

// A value of each record by its ROM id.
QMap<QString, QJsonValue> byRomId(const QList<QJsonObject>& objects, const char* field) {
    // A later record with the same rom_id overwrites an earlier one. A record without the field
    // maps to an undefined value, which does not compare equal to QJsonValue::Null.
    QMap<QString, QJsonValue> values;
    for (const QJsonObject& object : objects)
        values.insert(object.value(QStringLiteral("rom_id")).toString(),
                      object.value(QLatin1String(field)));
    return values;
}

} // namespace

class TestCliSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void configureExitCodes_data();
    void configureExitCodes();
    void configuredResolutionShowsInMeasureAndSearch();
    void valuesRefusedForOneSensorChangeNone();
    void alarmsListTheSensorsInAlarm();
    void humidityOffLeavesAVoltageAlone();

private:
    QString folder() const { return folder_->path(); }
    // Replaces any simulator started earlier in the test and reports whether the new one came up.
    bool serve(const QStringList& simOptions) {
        simulator_ = std::make_unique<SimulatorProcess>(folder(), kPort, simOptions);
        return simulator_->serving();
    }
    // Folder and port go after the caller's arguments, so every command is checked with them last.
    CliResult cli(QStringList arguments) {
        arguments << QStringLiteral("--folder") << folder() << QStringLiteral("--port")
                  << QString::number(kPort);
        return runCli(arguments);
    }

    // Recreated in init for each test function and each data row, so no state carries over between
    // them.
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

void TestCliSettings::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
}

// The simulator is reset first so its process ends before the folder it uses is removed.
void TestCliSettings::cleanup() {
    simulator_.reset();
    folder_.reset();
}

void TestCliSettings::configureExitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<int>("exitCode");
    // Exit codes in the rows: 0 for settings taken, 10 when a clone ignores the resolution, 6 when
    // no slave answers, and 1 for refused values and usage errors.
    QTest::addColumn<QString>("told"); // part of stderr; empty: stderr stays empty

    const QString b20 = demoId(0x28, 1);
    QTest::newRow("taken") << QStringList{"configure", b20,  "--resolution", "10",
                                          "--th",      "30", "--tl",         "-5"}
                           << QStringList() << 0 << "";
    // The simulated clone stays at 12 bits, so asking for 9 is reported as not taken. The next row
    // asks for the 12 bits it already has and succeeds.
    QTest::newRow("a clone keeps 12 bits")
        << QStringList{"configure", b20, "--resolution", "9"} << QStringList{"--clone", b20} << 10
        << "Sensor hat die Auflösung nicht übernommen (Nachbau?)";
    QTest::newRow("a clone given its own 12 bits")
        << QStringList{"configure", b20, "--resolution", "12"} << QStringList{"--clone", b20} << 0
        << "";
    QTest::newRow("no presence") << QStringList{"configure", b20, "--th", "30"}
                                 << QStringList{"--no-presence"} << 6 << "SLAVE antwortet nicht !";
    // The factory TH of 75 stays when only --tl is given, so TL 80 is refused.
    QTest::newRow("TL over the sensor's own TH")
        << QStringList{"configure", b20, "--tl", "80"} << QStringList() << 1
        << "TL (80 °C) darf nicht über TH (75 °C) liegen";
    const struct {
        const char* name;
        QStringList arguments;
    } usage[] = {
        {"no ids", {"configure", "--th", "30"}},
        {"no settings", {"configure", b20}},
        {"resolution 8", {"configure", b20, "--resolution", "8"}},
        {"TH above 125", {"configure", b20, "--th", "126"}},
        {"TL with a fraction", {"configure", b20, "--tl", "1.5"}},
        {"no sensor", {"configure", demoId(0x01, 6), "--th", "30"}},
        {"settings to measure", {"measure", "--th", "30"}},
        {"arguments to alarms", {"alarms", b20}},
        {"humidity of a thermometer", {"configure", b20, "--humidity", "off"}},
        {"humidity neither on nor off", {"configure", demoId(0x26, 7), "--humidity", "no"}},
        {"humidity beside a resolution",
         {"configure", demoId(0x26, 7), "--humidity", "off", "--resolution", "9"}},
    };
    // Every usage row expects exit code 1 and the program's name as the prefix on stderr.
    for (const auto& [name, arguments] : usage)
        QTest::newRow(name) << arguments << QStringList() << 1 << "quentaris-cli: ";
}

void TestCliSettings::configureExitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, simOptions);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    QVERIFY(serve(simOptions));
    const CliResult result = cli(arguments);
    QVERIFY(result.finished);
    // On a wrong exit code, the failure message shows what the tool wrote to stderr.
    QVERIFY2(result.exitCode == exitCode, result.err.constData());
    if (told.isEmpty())
        QCOMPARE(result.err, QByteArray());
    else
        QVERIFY2(result.err.contains(told.toUtf8()), result.err.constData());
}

void TestCliSettings::configuredResolutionShowsInMeasureAndSearch() {
    // The DS18S20 is made parasite-powered here, which measure and search must later report as
    // power "parasite".
    QVERIFY(serve({"--parasite", demoId(0x10, 4)}));
    const CliResult configured =
        cli({"configure", demoId(0x28, 2), demoId(0x22, 5), demoId(0x10, 4), "--resolution", "9",
             "--th", "-1", "--tl", "-20", "--format", "json"});
    QCOMPARE(configured.exitCode, 0);
    const QList<QJsonObject> records = jsonLines(configured.out);
    // One record for each of the three ids given, the DS18S20 included, even though its resolution
    // is not written.
    QCOMPARE(records.size(), 3);
    for (const QJsonObject& record : records) {
        QCOMPARE(record.value(QStringLiteral("th")).toInt(), -1);
        QCOMPARE(record.value(QStringLiteral("tl")).toInt(), -20);
    }
    // The DS18S20 has a fixed resolution, reports none and says so; its TH and TL are written.
    QCOMPARE(byRomId(records, "resolution"),
             (QMap<QString, QJsonValue>{
                 {demoId(0x28, 2), 9}, {demoId(0x22, 5), 9}, {demoId(0x10, 4), QJsonValue::Null}}));
    // "fixed" marks the DS18S20, whose TH and TL were still written: the loop above checked -1 and
    // -20 on all three records.
    QCOMPARE(byRomId(records, "result"), (QMap<QString, QJsonValue>{{demoId(0x28, 2), "done"},
                                                                    {demoId(0x22, 5), "done"},
                                                                    {demoId(0x10, 4), "fixed"}}));
    QCOMPARE(
        configured.err,
        (QStringLiteral("quentaris-cli: %1: a DS18S20 has a fixed resolution (1/2 °C); only TH "
                        "and TL are written\n")
             .arg(demoId(0x10, 4))
             .toUtf8()));

    // 28 serial 1 was not configured, so it must still read 12 bits beside serial 2's new 9.
    const CliResult measured =
        cli({"measure", demoId(0x28, 1), demoId(0x28, 2), demoId(0x10, 4), "--format", "json"});
    QCOMPARE(measured.exitCode, 0);
    const QList<QJsonObject> readings = jsonLines(measured.out);
    QCOMPARE(byRomId(readings, "resolution"),
             (QMap<QString, QJsonValue>{{demoId(0x28, 1), 12},
                                        {demoId(0x28, 2), 9},
                                        {demoId(0x10, 4), QJsonValue::Null}}));
    QCOMPARE(byRomId(readings, "power").value(demoId(0x10, 4)).toString(),
             QStringLiteral("parasite"));
    QCOMPARE(byRomId(readings, "power").value(demoId(0x28, 1)).toString(),
             QStringLiteral("external"));
    // -10.125 degC at 9 bits reads -10.5: the low bits are undefined.
    QCOMPARE(byRomId(readings, "celsius").value(demoId(0x28, 2)).toDouble(), -10.5);

    const CliResult searched = cli({"search", "--format", "json"});
    QCOMPARE(searched.exitCode, 0);
    const QList<QJsonObject> slaves = jsonLines(searched.out);
    // Search lists all six slaves, including the 0x01 device, which is not a thermometer.
    QCOMPARE(slaves.size(), 6);
    QCOMPARE(byRomId(slaves, "resolution").value(demoId(0x22, 5)).toInt(), 9);
    // Serial 3 was not among the configured ids and keeps its 12 bits.
    QCOMPARE(byRomId(slaves, "resolution").value(demoId(0x28, 3)).toInt(), 12);
    QCOMPARE(byRomId(slaves, "power").value(demoId(0x10, 4)).toString(),
             QStringLiteral("parasite"));
    // QMap::value gives a default null QJsonValue for an id it lacks, so this passes when the
    // record has power null and also when the id is missing.
    QVERIFY(byRomId(slaves, "power").value(demoId(0x01, 6)).isNull());
}

void TestCliSettings::valuesRefusedForOneSensorChangeNone() {
    QVERIFY(serve({}));
    const QString first = demoId(0x28, 1);
    const QString second = demoId(0x28, 3);
    // Gives the second sensor TH 25 before the shared call below.
    QCOMPARE(cli({"configure", second, "--th", "25", "--tl", "0"}).exitCode, 0);

    // TL 30 suits the first sensor (its TH is 75) but not the second (TH 25).
    const CliResult refused = cli({"configure", first, second, "--tl", "30"});
    // Exit 1 and empty stdout: no record is printed for the first sensor, whose value was
    // acceptable.
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(
        refused.err.contains(
            (second + QStringLiteral(": TL (30 °C) darf nicht über TH (25 °C) liegen")).toUtf8()),
        refused.err.constData());
    QCOMPARE(refused.out, QByteArray());

    // Both keep their limits: the first, at 21.5 degC, is in alarm below its own TL 70.
    const CliResult alarms = cli({"alarms", "--format", "json"});
    QCOMPARE(alarms.exitCode, 0);
    const QList<QJsonObject> found = jsonLines(alarms.out);
    QCOMPARE(byRomId(found, "tl").value(first).toInt(), 70);
    QCOMPARE(byRomId(found, "tl").value(second).toInt(), 0);
}

void TestCliSettings::alarmsListTheSensorsInAlarm() {
    QVERIFY(serve({}));
    // Before: the factory limits TH 75, TL 70 put only the sensors at or below 70 in alarm:
    // all five.
    const CliResult factory = cli({"alarms", "--format", "json"});
    QCOMPARE(factory.exitCode, 0);
    // Five thermometers in alarm; the 0x01 device has no temperature and is not listed.
    QCOMPARE(jsonLines(factory.out).size(), 5);

    QCOMPARE(cli({"configure", demoId(0x28, 1), demoId(0x28, 2), demoId(0x28, 3), demoId(0x10, 4),
                  demoId(0x22, 5), "--th", "25", "--tl", "0"})
                 .exitCode,
             0);
    // TH 25, TL 0 on whole degrees: -10.125, 25.0625, 25 and 0.5 (0 degrees) are in alarm.
    const CliResult alarms = cli({"alarms", "--format", "json"});
    QCOMPARE(alarms.exitCode, 0);
    const QList<QJsonObject> found = jsonLines(alarms.out);
    // 28 serial 1 at 21.5 lies between TL 0 and TH 25 and is the only one missing.
    QCOMPARE(byRomId(found, "celsius"), (QMap<QString, QJsonValue>{{demoId(0x28, 2), -10.125},
                                                                   {demoId(0x28, 3), 25.0625},
                                                                   {demoId(0x10, 4), 25.0},
                                                                   {demoId(0x22, 5), 0.5}}));
    for (const QJsonObject& sensor : found) {
        QCOMPARE(sensor.value(QStringLiteral("th")).toInt(), 25);
        QCOMPARE(sensor.value(QStringLiteral("tl")).toInt(), 0);
    }

    // TH 125 and TL -55 bound every reading on this bus, so no sensor stays in alarm.
    QCOMPARE(cli({"configure", demoId(0x28, 1), demoId(0x28, 2), demoId(0x28, 3), demoId(0x10, 4),
                  demoId(0x22, 5), "--th", "125", "--tl", "-55"})
                 .exitCode,
             0);
    const CliResult none = cli({"alarms"});
    QCOMPARE(none.exitCode, 0);
    // Plain format with nothing in alarm prints nothing at all, with exit code 0.
    QCOMPARE(none.out, QByteArray());
}

// A DS2438 with a voltage alone on VAD: its readings lose the humidity while it is off, and
// nothing is sent to the bus to say so.
void TestCliSettings::humidityOffLeavesAVoltageAlone() {
    const QString monitor = demoId(0x26, 7);
    // A bus of one DS18B20 and the DS2438 with serial 7, both at 21.5.
    QVERIFY(serve({"--slaves", "28@21.5,26:7@21.5"}));
    const auto quantities = [&] {
        const CliResult measured = cli({"measure", monitor, "--format", "json"});
        QStringList names;
        for (const QJsonObject& record : jsonLines(measured.out))
            names << record.value(QStringLiteral("quantity")).toString();
        // On failure the stderr text becomes the list, so a failed comparison shows why the
        // measurement failed.
        return measured.exitCode == 0 ? names : QStringList{measured.err};
    };
    QCOMPARE(quantities(), (QStringList{"temperature", "VDD", "VAD", "humidity"}));

    const CliResult off =
        cli({"configure", monitor.toLower(), "--humidity", "off", "--format", "csv"});
    QCOMPARE(off.exitCode, 0);
    QCOMPARE(off.out, ("rom_id,humidity,result\r\n" + monitor + ",off,done\r\n").toUtf8());
    // The setting is stored on disk in this file in the folder, holding the monitor's id followed
    // by CRLF.
    QFile file(QDir(folder()).filePath(QStringLiteral("QUENTARIS-SPANNUNG.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), (monitor + "\r\n").toLatin1());
    QCOMPARE(quantities(), (QStringList{"temperature", "VDD", "VAD"}));

    // Turning humidity on again brings back the fourth quantity.
    QCOMPARE(cli({"configure", monitor, "--humidity", "on"}).exitCode, 0);
    QCOMPARE(quantities(), (QStringList{"temperature", "VDD", "VAD", "humidity"}));
}

QTEST_GUILESS_MAIN(TestCliSettings)
#include "tst_cli_settings.moc"
