#include "CliProcess.h"
#include "SimulatorProcess.h"
#include "sim/RomCode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kPort = 4;

const QString kSwitch = sim::romIdText(sim::romCode(0x3A, 0x2413));
const QString kSensor = sim::romIdText(sim::romCode(0x28, 1));

} // namespace

// quentaris-cli switch against quentaris-sim's DS2413, which keeps its outputs between runs.
class TestCliSwitch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void outputsFollowTheCommands_data();
    void outputsFollowTheCommands();
    void exitCodes_data();
    void exitCodes();

private:
    CliResult cli(QStringList arguments) {
        arguments << QStringLiteral("--folder") << folder_.path() << QStringLiteral("--port")
                  << QString::number(kPort);
        return runCli(arguments);
    }

    QTemporaryDir folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

void TestCliSwitch::initTestCase() {
    QVERIFY(folder_.isValid());
    simulator_ = std::make_unique<SimulatorProcess>(
        folder_.path(), kPort,
        QStringList{QStringLiteral("--slaves"), QStringLiteral("28:1@20,3A:2413")});
    QVERIFY(simulator_->serving());
}

void TestCliSwitch::cleanupTestCase() {
    simulator_.reset();
}

void TestCliSwitch::outputsFollowTheCommands_data() {
    QTest::addColumn<QString>("pio");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("sensed");
    // In this order on one device: an output on pulls its own pin low, and nothing else.
    QTest::newRow("A on") << "A"
                          << "on"
                          << "low";
    QTest::newRow("B on") << "b"
                          << "on"
                          << "low";
    QTest::newRow("A off, B still on") << "A"
                                       << "off"
                                       << "high";
    QTest::newRow("B off") << "B"
                           << "OFF"
                           << "high";
}

void TestCliSwitch::outputsFollowTheCommands() {
    QFETCH(QString, pio);
    QFETCH(QString, state);
    QFETCH(QString, sensed);
    const CliResult result = cli({QStringLiteral("switch"), kSwitch.toLower(), pio, state,
                                  QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    const QJsonObject record = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(record.value(QStringLiteral("rom_id")).toString(), kSwitch);
    QCOMPARE(record.value(QStringLiteral("pio")).toString(), pio.toUpper());
    QCOMPARE(record.value(QStringLiteral("output")).toString(), state.toLower());
    QCOMPARE(record.value(QStringLiteral("sensed")).toString(), sensed);
    QCOMPARE(record.value(QStringLiteral("result")).toString(), QStringLiteral("done"));
}

void TestCliSwitch::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");

    const QString absent = sim::romIdText(sim::romCode(0x3A, 0x999));
    QTest::newRow("no DS2413 with that id")
        << QStringList{"switch", absent, "A", "on"} << 7 << "nothing was switched";
    QTest::newRow("a thermometer")
        << QStringList{"switch", kSensor, "A", "on"} << 1 << "is no DS2413 (family 3A)";
    QTest::newRow("no such output")
        << QStringList{"switch", kSwitch, "C", "on"} << 1 << "is no output of a DS2413";
    QTest::newRow("no such state")
        << QStringList{"switch", kSwitch, "A", "1"} << 1 << "is neither on nor off";
    QTest::newRow("no state") << QStringList{"switch", kSwitch, "A"} << 1
                              << "switch needs ROMID A|B on|off";
    QTest::newRow("no ROM id") << QStringList{"switch", "3A", "A", "on"} << 1
                               << "is no ROM id of 16 hex digits";
}

void TestCliSwitch::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    const CliResult result = cli(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(result.err).contains(told), result.err.constData());
}

QTEST_GUILESS_MAIN(TestCliSwitch)
#include "tst_cli_switch.moc"
