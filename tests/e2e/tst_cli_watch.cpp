#include "CliProcess.h"
#include "MosquittoBroker.h"
#include "PeerPrograms.h"
#include "ServeProcess.h"
#include "SimulatorProcess.h"
#include "history/HistoryLog.h"
#include "history/MeasuringCycle.h"
#include "registry/SlaveTable.h"
#include "sim/RomCode.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <algorithm>
#include <memory>
#include <tuple>

#include <unistd.h>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kPort = 3;

QString demoId(int family, int serial) {
    return sim::romIdText(sim::romCode(quint8(family), quint64(serial)));
}

// The shortest interval the demo bus allows, as the series works it out.
int demoInterval() {
    SlaveTable table;
    const QStringList ids{demoId(0x28, 1), demoId(0x28, 2), demoId(0x28, 3),
                          demoId(0x10, 4), demoId(0x22, 5), demoId(0x01, 6)};
    for (int row = 0; row < ids.size(); ++row)
        table.SLAVE_ROM[row] = ids[row];
    return shortestIntervalSeconds(table);
}

// A reading as printed, logged or exported, for comparing them.
struct Row {
    qint64 timeMs = 0;
    QString romId;
    QString celsius;
    QString verdict;
    bool operator==(const Row&) const = default;
};

// A cycle's lines come in the list's order; the log lists a moment's readings by ROM id.
QList<Row> inLogOrder(QList<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.timeMs, a.romId) < std::tie(b.timeMs, b.romId);
    });
    return rows;
}

// The rows of an export's CSV (no comments in these tests, so no quoted commas); none when its
// header or a row is not as written.
QList<Row> csvRows(const QByteArray& csv) {
    QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.isEmpty() ||
        lines.takeFirst() !=
            QStringLiteral("time,rom_id,comment,celsius,verdict,quantity,unit,value"))
        return {};
    QList<Row> rows;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        // Thermometers only: a temperature row each.
        if (fields.size() != 8 || fields[5] != QLatin1String("temperature") ||
            fields[7] != fields[3])
            return {};
        rows.append({QDateTime::fromString(fields[0], Qt::ISODateWithMs).toMSecsSinceEpoch(),
                     fields[1], fields[3], fields[4]});
    }
    return rows;
}

QString celsiusText(const std::optional<double>& celsius) {
    return celsius ? QString::number(*celsius, 'g', 10) : QString();
}

// A watch running in the background, printing JSON Lines.
class Watch {
public:
    Watch(const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.start(cliExecutable(), QStringList{"watch", "--format", "json"} + arguments);
    }
    ~Watch() {
        process_.kill();
        process_.waitForFinished();
    }

    // Reads printed readings until `cycles` cycles are complete (`perCycle` readings each).
    bool waitForCycles(int cycles, int perCycle, int timeoutMs = 60000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (rows_.size() < cycles * perCycle) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
            takeLines();
        }
        return true;
    }
    // SIGTERM, then the exit code once it ended; -1 when it did not end normally in time.
    int terminate() {
        process_.terminate();
        return finish();
    }
    int finish(int timeoutMs = 30000) {
        if (!process_.waitForFinished(timeoutMs) || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        takeLines();
        err_ += process_.readAllStandardError();
        return process_.exitCode();
    }
    // Reads on until stderr holds `text`, `times` times; false when it did not in time.
    bool waitForError(const QByteArray& text, int times = 1, int timeoutMs = 30000) {
        const QDeadlineTimer deadline(timeoutMs);
        while (err_.count(text) < times) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
            takeLines();
            err_ += process_.readAllStandardError();
        }
        return true;
    }
    const QList<Row>& rows() const { return rows_; }
    const QByteArray& errors() const { return err_; }
    qint64 processId() const { return process_.processId(); }
    QByteArray allOutput() const { return out_ + err_; }
    bool malformed() const { return malformed_; }

private:
    void takeLines() {
        while (process_.canReadLine()) {
            const QByteArray line = process_.readLine();
            out_ += line;
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            const QDateTime time = QDateTime::fromString(
                object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            malformed_ = malformed_ || !time.isValid();
            const QJsonValue celsius = object.value(QStringLiteral("celsius"));
            rows_.append(
                {time.toMSecsSinceEpoch(), object.value(QStringLiteral("rom_id")).toString(),
                 celsius.isNull() ? QString() : QString::number(celsius.toDouble(), 'g', 10),
                 object.value(QStringLiteral("verdict")).toString()});
        }
    }

    QProcess process_;
    QList<Row> rows_;
    QByteArray out_;
    QByteArray err_;
    bool malformed_ = false;
};

// The terminals and serial devices a process holds open.
QStringList terminalsHeldBy(qint64 pid) {
    QStringList held;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System)) {
        // A device gone while still held is named "<path> (deleted)".
        QString target = QFile::symLinkTarget(descriptors.filePath(name));
        if (const QLatin1String deleted(" (deleted)"); target.endsWith(deleted))
            target.chop(deleted.size());
        if (target.startsWith(QLatin1String("/dev/tty")) ||
            target.startsWith(QLatin1String("/dev/pts/")))
            held.append(target);
    }
    return held;
}

} // namespace

class TestCliWatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void seriesEndsOnSignalWithItsCyclesLogged_data();
    void seriesEndsOnSignalWithItsCyclesLogged();
    void exportMatchesTheLog();
    void anotherUserExportsWhileWatching();
    void twoBusesInOneFolderKeepTheirReadings();
    void publishesToTheBroker_data();
    void publishesToTheBroker();
    void wrongPasswordIsRefused();
    void brokerChangesAreToldOnStderr();
    void refusalAfterAGoodStartKeepsTheSeries();
    void seriesKeepsItsDeviceWhileTheLinkIsAway();
    void writableWatchSwitchesOnCommand();
    void owserverOfAWatchTakesWritesOnlyWhenWritable_data();
    void owserverOfAWatchTakesWritesOnlyWhenWritable();

private:
    QString folder() const { return folder_->path(); }
    // A password file in the folder holding `password` and a line end; empty when not written.
    QString writePasswordFile(const QByteArray& password) const {
        QFile file(folder_->filePath(QStringLiteral("password")));
        if (!file.open(QIODevice::WriteOnly) || file.write(password + '\n') != password.size() + 1)
            return {};
        return file.fileName();
    }
    QList<Row> logRows(qint64 fromMs = 0) {
        QList<Row> rows;
        HistoryLog log(folder_->filePath(QStringLiteral("QUENTARIS.sqlite")));
        if (!log.open())
            return rows;
        log.forEachReading(fromMs, std::numeric_limits<qint64>::max(), [&](const Reading& reading) {
            rows.append({reading.timeMs, reading.romId, celsiusText(reading.celsius),
                         verdictWord(reading.verdict)});
        });
        return rows;
    }
    // Runs a watch over two cycles on the demo bus and ends it with SIGTERM.
    bool watchTwoCycles() {
        Watch watch(
            {"--folder", folder(), "--port", "3", "--interval", QString::number(demoInterval())});
        return watch.waitForCycles(2, 5) && watch.terminate() == 0;
    }

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<SimulatorProcess> simulator_;
};

void TestCliWatch::init() {
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    simulator_ = std::make_unique<SimulatorProcess>(folder(), kPort, QStringList());
    QVERIFY(simulator_->serving());
}

void TestCliWatch::cleanup() {
    simulator_.reset();
    folder_.reset();
}

void TestCliWatch::seriesEndsOnSignalWithItsCyclesLogged_data() {
    QTest::addColumn<QStringList>("romIds"); // empty: the slaves a search finds
    QTest::addColumn<int>("perCycle");
    QTest::addColumn<InterfaceKind>("kind");
    QTest::newRow("slaves found by a search") << QStringList() << 5 << InterfaceKind::BusInterface;
    QTest::newRow("slaves named") << QStringList{demoId(0x28, 2), demoId(0x22, 5)} << 2
                                  << InterfaceKind::BusInterface;
    QTest::newRow("slaves found by a search, DS2480B")
        << QStringList() << 5 << InterfaceKind::Ds2480b;
}

void TestCliWatch::seriesEndsOnSignalWithItsCyclesLogged() {
    QFETCH(QStringList, romIds);
    QFETCH(int, perCycle);
    QFETCH(InterfaceKind, kind);
    QStringList interfaceOption;
    if (kind != InterfaceKind::BusInterface) {
        simulator_.reset();
        simulator_ = std::make_unique<SimulatorProcess>(folder(), kPort, adapterOption(kind));
        QVERIFY(simulator_->serving());
        interfaceOption = QStringList{"--interface", interfaceKindName(kind)};
    }
    const QStringList check =
        QStringList{"check", "--folder", folder(), "--port", "3"} + interfaceOption;
    Watch watch(QStringList{"--folder", folder(), "--port", "3", "--interval",
                            QString::number(demoInterval())} +
                interfaceOption + romIds);
    QVERIFY(watch.waitForCycles(2, perCycle));

    // A second cli meanwhile learns that the port is in use.
    const CliResult second = runCli(check);
    QCOMPARE(second.exitCode, 3);
    QVERIFY2(second.err.contains("wird von einem anderen Programm benutzt"),
             second.err.constData());

    QCOMPARE(watch.terminate(), 0);
    QVERIFY(!watch.malformed());
    // Every cycle committed was printed, and nothing else: whole cycles, none cut off.
    const QList<Row> logged = logRows();
    QCOMPARE(logged, inLogOrder(watch.rows()));
    QVERIFY(logged.size() >= 2 * perCycle);
    QCOMPARE(logged.size() % perCycle, 0);
    for (const Row& row : logged) {
        QCOMPARE(row.verdict, QStringLiteral("checked"));
        if (!romIds.isEmpty())
            QVERIFY(romIds.contains(row.romId));
    }
    // The port is free again.
    QCOMPARE(runCli(check).exitCode, 0);
}

void TestCliWatch::exportMatchesTheLog() {
    QVERIFY(watchTwoCycles());
    const QList<Row> logged = logRows();
    QVERIFY(logged.size() >= 10);

    const CliResult exported = runCli({"export", "--folder", folder()});
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(csvRows(exported.out), logged);

    // --since from the second cycle on, into a file.
    const qint64 second = logged[5].timeMs;
    const QString output = folder_->filePath(QStringLiteral("since.csv"));
    const QString since =
        QDateTime::fromMSecsSinceEpoch(second, QTimeZone(3600)).toString(Qt::ISODateWithMs);
    const CliResult later =
        runCli({"export", "--folder", folder(), "--since", since, "--output", output});
    QCOMPARE(later.exitCode, 0);
    QCOMPARE(later.out, QByteArray());
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(qsizetype(file.readAll().count("\r\n")), 1 + logRows(second).size());
    QCOMPARE(logRows(second).size(), logged.size() - 5);
}

void TestCliWatch::anotherUserExportsWhileWatching() {
    // As a desktop user looks at the log of a series that a service runs as its own user.
    if (::geteuid() != 0)
        QSKIP("becoming another user takes root");
    Watch watch(
        {"--folder", folder(), "--port", "3", "--interval", QString::number(demoInterval())});
    QVERIFY(watch.waitForCycles(2, 5));
    // The user may read the folder and the log (its -wal and -shm too), not write them. The
    // program is copied to where that user may run it.
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString program = tools.filePath(QStringLiteral("quentaris-cli"));
    QVERIFY(QFile::copy(cliExecutable(), program));
    for (const QString& path : {tools.path(), folder()})
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFileInfo::exists(folder() + QStringLiteral("/QUENTARIS.sqlite-wal")));

    QProcess reader;
    reader.setWorkingDirectory(tools.path());
    reader.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             program, "export", "--folder", folder()});
    QVERIFY(reader.waitForFinished(60000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QList<Row> exported = csvRows(reader.readAllStandardOutput());
    QVERIFY(exported.size() >= 10);
    QCOMPARE(exported, logRows().mid(0, exported.size()));
    QCOMPARE(watch.terminate(), 0);
}

void TestCliWatch::twoBusesInOneFolderKeepTheirReadings() {
    // Two buses at wire speed, logged into one folder and published to one broker. Both series
    // run on a clock that stands still, so that every cycle of either shares its millisecond:
    // only what a cycle itself measured may count as its readings.
    const QStringList bus1{demoId(0x28, 1), demoId(0x28, 2)};
    const QStringList bus2{demoId(0x28, 0x11), demoId(0x10, 0x12)};
    SimulatorProcess first(folder(), 1, {"--pace", "--slaves", "28:1@21.5,28:2@22"});
    SimulatorProcess second(folder(), 2, {"--pace", "--slaves", "28:11@-5,10:12@30"});
    QVERIFY(first.serving() && second.serving());
    MosquittoBroker broker;
    QVERIFY(broker.start());
    MqttSubscription states(broker.port(), QStringLiteral("quentaris/+/+/state"), 1000, 120);
    QVERIFY(states.waitSubscribed());
    // libfaketime (the loader finds it in the system's own library folder) stops the calendar
    // clock; timers run on the monotonic clock, which it leaves alone.
    QProcessEnvironment frozen = QProcessEnvironment::systemEnvironment();
    frozen.insert(QStringLiteral("LD_PRELOAD"),
                  QStringLiteral("/usr/$LIB/faketime/libfaketime.so.1"));
    frozen.insert(QStringLiteral("FAKETIME"), QStringLiteral("2026-12-13 08:30:00"));
    frozen.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    // In a sanitizer build libfaketime comes before the sanitizers' runtime.
    frozen.insert(QStringLiteral("ASAN_OPTIONS"), frozen.value(QStringLiteral("ASAN_OPTIONS")) +
                                                      QStringLiteral(":verify_asan_link_order=0"));
    const auto watchBus = [&](int port) {
        return std::make_unique<Watch>(
            QStringList{"--folder", folder(), "--port", QString::number(port), "--interval", "2",
                        "--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()),
                        "--name", QStringLiteral("bus%1").arg(port)},
            frozen);
    };
    const std::unique_ptr<Watch> watch1 = watchBus(1);
    const std::unique_ptr<Watch> watch2 = watchBus(2);
    QVERIFY2(watch1->waitForCycles(3, 2), watch1->allOutput().constData());
    QVERIFY2(watch2->waitForCycles(3, 2), watch2->allOutput().constData());
    QCOMPARE(watch1->terminate(), 0);
    QCOMPARE(watch2->terminate(), 0);
    states.end();

    // Each printed its own bus's readings only, whole cycles of them.
    QList<Row> printed;
    for (const auto& [watch, ids] :
         {std::pair{watch1.get(), bus1}, std::pair{watch2.get(), bus2}}) {
        QCOMPARE(watch->rows().size() % 2, 0);
        for (const Row& row : watch->rows())
            QVERIFY2(ids.contains(row.romId), qPrintable(row.romId));
        QCOMPARE(watch->rows().constFirst().timeMs,
                 QDateTime::fromString(QStringLiteral("2026-12-13T08:30:00"), Qt::ISODate)
                     .toMSecsSinceEpoch());
        printed += watch->rows();
    }
    // Each published its own bus's only.
    QSet<QString> published[2];
    for (const MqttMessage& message : states.messages()) {
        const QString bus = message.topic.section(u'/', 1, 1);
        const QString romId = message.topic.section(u'/', 2, 2);
        QVERIFY2(bus == QLatin1String("bus1") ? bus1.contains(romId) : bus2.contains(romId),
                 qPrintable(message.topic));
        published[bus == QLatin1String("bus1") ? 0 : 1].insert(romId);
    }
    QCOMPARE(published[0], QSet<QString>(bus1.cbegin(), bus1.cend()));
    QCOMPARE(published[1], QSet<QString>(bus2.cbegin(), bus2.cend()));
    // The log holds every reading once: what both printed, nothing more.
    QList<Row> logged = logRows();
    const auto order = [](const Row& a, const Row& b) {
        return std::tie(a.timeMs, a.romId, a.celsius) < std::tie(b.timeMs, b.romId, b.celsius);
    };
    std::sort(printed.begin(), printed.end(), order);
    std::sort(logged.begin(), logged.end(), order);
    QCOMPARE(logged, printed);
}

void TestCliWatch::publishesToTheBroker_data() {
    QTest::addColumn<QString>("passwordFrom");
    QTest::newRow("password file") << "file";
    QTest::newRow("environment") << "environment";
}

void TestCliWatch::publishesToTheBroker() {
    QFETCH(QString, passwordFrom);
    MosquittoBroker broker;
    QVERIFY(broker.addUser(QStringLiteral("bus"), QStringLiteral("s3cret-right")));
    QVERIFY(broker.start());
    const QString passwordFile = writePasswordFile("s3cret-right");
    QVERIFY(!passwordFile.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList arguments{
        "--folder",   folder(),
        "--port",     "3",
        "--interval", QString::number(demoInterval()),
        "--mqtt",     QStringLiteral("mqtt://bus@127.0.0.1:%1").arg(broker.port()),
        "--name",     "testbus"};
    if (passwordFrom == QLatin1String("file"))
        arguments << "--mqtt-password-file" << passwordFile;
    else
        environment.insert(QStringLiteral("QUENTARIS_MQTT_PASSWORD"),
                           QStringLiteral("s3cret-right"));

    MqttSubscription states(broker.port(), QStringLiteral("quentaris/testbus/+/state"), 5, 30);
    QVERIFY(states.waitSubscribed());
    Watch watch(arguments, environment);
    QMap<QString, double> celsius;
    for (const MqttMessage& message : states.messages())
        celsius.insert(message.topic.section(QLatin1Char('/'), 2, 2),
                       QJsonDocument::fromJson(message.payload)
                           .object()
                           .value(QStringLiteral("celsius"))
                           .toDouble());
    QCOMPARE(celsius.size(), 5);
    QCOMPARE(celsius.value(demoId(0x28, 2)), -10.125);
    // Home Assistant takes a sensor as gone once three intervals passed without a state.
    const QList<MqttMessage> discovery = retainedMessages(
        broker.port(),
        QStringLiteral("homeassistant/sensor/quentaris_%1/config").arg(demoId(0x28, 2)));
    QCOMPARE(discovery.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(discovery[0].payload)
                 .object()
                 .value(QStringLiteral("expire_after")),
             QJsonValue(3 * demoInterval()));

    QCOMPARE(watch.terminate(), 0);
    // Told on the way out: the bus is offline.
    const QList<MqttMessage> availability =
        retainedMessages(broker.port(), QStringLiteral("quentaris/testbus/availability"));
    QCOMPARE(availability.size(), 1);
    QCOMPARE(availability[0].payload, QByteArray("offline"));
    QVERIFY(!watch.allOutput().contains("s3cret"));
}

void TestCliWatch::wrongPasswordIsRefused() {
    MosquittoBroker broker;
    QVERIFY(broker.addUser(QStringLiteral("bus"), QStringLiteral("s3cret-right")));
    QVERIFY(broker.start());
    const QString passwordFile = writePasswordFile("w0ng-pass");
    QVERIFY(!passwordFile.isEmpty());

    Watch watch({"--folder", folder(), "--port", "3", "--interval", QString::number(demoInterval()),
                 "--mqtt", QStringLiteral("mqtt://bus@127.0.0.1:%1").arg(broker.port()),
                 "--mqtt-password-file", passwordFile});

    QCOMPARE(watch.finish(), 9);
    QVERIFY2(watch.allOutput().contains("refused"), watch.allOutput().constData());
    QVERIFY(!watch.allOutput().contains("w0ng-pass"));
}

void TestCliWatch::brokerChangesAreToldOnStderr() {
    MosquittoBroker broker; // not started yet
    const QByteArray where = QStringLiteral("the broker 127.0.0.1:%1").arg(broker.port()).toUtf8();
    Watch watch({"--folder", folder(), "--port", "3", "--interval", QString::number(demoInterval()),
                 "--mqtt", QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port())});

    QVERIFY2(watch.waitForError("quentaris-cli: MQTT: cannot reach " + where), watch.errors());
    QVERIFY(broker.start());
    QVERIFY2(watch.waitForError("quentaris-cli: MQTT: connected to " + where), watch.errors());
    broker.stop();
    QVERIFY2(watch.waitForError("quentaris-cli: MQTT: lost the connection to " + where),
             watch.errors());
    QCOMPARE(watch.terminate(), 0);
    // One line per change, the failed retries while it was away unsaid.
    QCOMPARE(watch.errors().count("MQTT: "), 3);
}

void TestCliWatch::refusalAfterAGoodStartKeepsTheSeries() {
    MosquittoBroker broker;
    QVERIFY(broker.addUser(QStringLiteral("bus"), QStringLiteral("s3cret-right")));
    QVERIFY(broker.start());
    const QString passwordFile = writePasswordFile("s3cret-right");
    QVERIFY(!passwordFile.isEmpty());
    Watch watch({"--folder", folder(), "--port", "3", "--interval", QString::number(demoInterval()),
                 "--mqtt", QStringLiteral("mqtt://bus@127.0.0.1:%1").arg(broker.port()),
                 "--mqtt-password-file", passwordFile});
    QVERIFY2(watch.waitForError("MQTT: connected to"), watch.errors());

    // The broker's password file changes and the broker restarts.
    QVERIFY(broker.addUser(QStringLiteral("bus"), QStringLiteral("s3cret-changed")));
    QVERIFY(broker.restart());
    QVERIFY2(watch.waitForError("refused the connection as bus"), watch.errors());
    // Measuring and logging go on.
    QVERIFY(watch.waitForCycles(int(watch.rows().size()) / 5 + 2, 5));
    QCOMPARE(watch.terminate(), 0);
    QCOMPARE(watch.errors().count("refused"), 1);
    QVERIFY(!watch.allOutput().contains("s3cret"));
    QCOMPARE(logRows(), inLogOrder(watch.rows()));
}

void TestCliWatch::seriesKeepsItsDeviceWhileTheLinkIsAway() {
    // On COM1, whose platform device /dev/ttyS0 a series that let go of its device would take
    // while the link is away.
    constexpr int kLinkedPort = 1;
    const QString link = folder_->filePath(QStringLiteral("ports/COM%1").arg(kLinkedPort));
    QStringList served;
    const auto plugIn = [&] {
        simulator_ = std::make_unique<SimulatorProcess>(folder(), kLinkedPort, QStringList());
        served.append(QFile::symLinkTarget(link));
        return simulator_->serving();
    };
    simulator_.reset();
    QVERIFY(plugIn());
    const int interval = demoInterval();
    Watch watch({"--folder", folder(), "--port", QString::number(kLinkedPort), "--interval",
                 QString::number(interval)});
    QVERIFY(watch.waitForCycles(1, 5));

    const auto unanswered = [&] {
        return std::ranges::count(watch.rows(), QStringLiteral("no answer"), &Row::verdict);
    };
    for (int round = 1; round <= 3; ++round) {
        const qsizetype unansweredBefore = unanswered();
        simulator_.reset();
        QVERIFY(!QFileInfo(link).isSymLink());
        // Away for two intervals and more: cycles run meanwhile.
        const QDeadlineTimer away(2 * interval * 1000 + 500);
        while (!away.hasExpired()) {
            for (const QString& held : terminalsHeldBy(watch.processId()))
                QVERIFY2(served.contains(held), qPrintable(held));
            QTest::qWait(50);
        }
        QVERIFY(plugIn());
        // Measuring again by the first cycle after the link's return: an interval, and a few
        // seconds for that cycle on a busy machine.
        QVERIFY2(watch.waitForError("Bus wieder bereit", round, (interval + 3) * 1000),
                 watch.errors().constData());
        QVERIFY(unanswered() > unansweredBefore);
    }
    QCOMPARE(watch.terminate(), 0);
}

void TestCliWatch::writableWatchSwitchesOnCommand() {
    // Nothing to take commands from: a usage error.
    const CliResult alone =
        runCli({"watch", "--folder", folder(), "--port", "3", "--interval", "60", "--writable"});
    QCOMPARE(alone.exitCode, 1);
    QVERIFY2(alone.err.contains("--writable needs --mqtt or --owserver"), alone.err.constData());

    const QString switchId = demoId(0x3A, 0x2413);
    SimulatorProcess simulator(folder(), 4, {"--slaves", "28:1@20,3A:2413"});
    QVERIFY(simulator.serving());
    MosquittoBroker broker;
    QVERIFY(broker.start());
    // A long interval: a state that follows a command within it came from the command.
    Watch watch({"--folder", folder(), "--port", "4", "--interval", "60", "--mqtt",
                 QStringLiteral("mqtt://127.0.0.1:%1").arg(broker.port()), "--name", "sw",
                 "--writable", demoId(0x28, 1), switchId});
    QVERIFY2(watch.waitForCycles(1, 5), watch.allOutput().constData());
    const QJsonObject discovery =
        QJsonDocument::fromJson(
            retainedMessages(
                broker.port(),
                QStringLiteral("homeassistant/switch/quentaris_%1_PIO_A/config").arg(switchId))
                .value(0)
                .payload)
            .object();
    const QString commandTopic = QStringLiteral("quentaris/sw/%1/PIO.A/set").arg(switchId);
    QCOMPARE(discovery.value("command_topic").toString(), commandTopic);

    // The subscription holds once a payload that is no command is told.
    bool listening = false;
    for (int attempt = 1; attempt <= 20 && !listening; ++attempt) {
        QVERIFY(sendMessage(broker.port(), commandTopic, "probe"));
        listening = watch.waitForError("ignored \"probe\"", 1, 500);
    }
    QVERIFY2(listening, watch.errors().constData());
    MqttSubscription states(broker.port(), QStringLiteral("quentaris/sw/%1/state").arg(switchId), 2,
                            30);
    QVERIFY(states.waitSubscribed());
    QVERIFY(sendMessage(broker.port(), commandTopic, "ON"));
    const QList<MqttMessage> published = states.messages();
    QCOMPARE(published.size(), 2);
    const QJsonObject values =
        QJsonDocument::fromJson(published[1].payload).object().value("values").toObject();
    QCOMPARE(values.value("PIO.A").toDouble(), 1.0);
    QCOMPARE(values.value("sensed.A").toDouble(), 0.0);
    QCOMPARE(watch.terminate(), 0);
    QCOMPARE(watch.rows().size(), 5);

    // The device holds it: a measurement of its own reads it back.
    const CliResult measured =
        runCli({"measure", "--folder", folder(), "--port", "4", "--format", "json", switchId});
    QCOMPARE(measured.exitCode, 0);
    QMap<QString, double> read;
    for (const QByteArray& line : measured.out.split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        read.insert(record.value("quantity").toString(), record.value("value").toDouble());
    }
    QCOMPARE(read.value("PIO.A", -1), 1.0);
    QCOMPARE(read.value("PIO.B", -1), 0.0);
}

void TestCliWatch::owserverOfAWatchTakesWritesOnlyWhenWritable_data() {
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable") << true;
    QTest::newRow("read-only") << false;
}

void TestCliWatch::owserverOfAWatchTakesWritesOnlyWhenWritable() {
    QFETCH(bool, writable);
    SimulatorProcess simulator(folder(), 4, {"--slaves", "3A:2413"});
    QVERIFY(simulator.serving());
    QStringList arguments{"watch",
                          folder().prepend("--folder="),
                          "--port",
                          "4",
                          "--interval",
                          "60",
                          "--owserver",
                          "127.0.0.1:0",
                          demoId(0x3A, 0x2413)};
    if (writable)
        arguments << "--writable";
    ServeProcess watch(arguments, ServeProcess::Told::OnStderr);
    QVERIFY2(watch.port() != 0, watch.errors().constData());
    const QString output = QStringLiteral("/3A.132400000000/PIO.A");
    const Run written = run(program("owwrite"), {"-s", watch.address(), output, "1"});
    QVERIFY(written.finished);
    QCOMPARE(written.exitCode == 0, writable);
    const Run read = run(program("owread"), {"-s", watch.address(), output});
    QCOMPARE(read.output.trimmed(), writable ? "1" : "0");
    QCOMPARE(watch.terminate(), 0);
}

QTEST_GUILESS_MAIN(TestCliWatch)
#include "tst_cli_watch.moc"
