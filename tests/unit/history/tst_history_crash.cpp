#include "ProgramFolder.h"
#include "RawConnection.h"
#include "Version1Log.h"
#include "history/HistoryLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include <sqlite3.h>
#include <unistd.h>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr qint64 kDay = 24 * 60 * 60 * 1000;
// A day boundary, so that a day's plot reads the day's rollup alone.
constexpr qint64 kStart = 1796947200000;
constexpr int kSensors = 1001;
const char* const kWriterOption = "--append-until-killed";
const char* const kMigrationOption = "--migrate-stopping-at";

qint64 cycleTime(int cycle) {
    return kStart + qint64(cycle) * 1000;
}

// The child: appends large cycles for ever and tells each one once it is committed.
int appendUntilKilled(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    HistoryLog log(QString::fromLocal8Bit(argv[2]));
    if (!log.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
        return 1;
    }
    for (int cycle = 0;; ++cycle) {
        QList<Reading> readings;
        for (int sensor = 0; sensor < kSensors; ++sensor)
            readings.append(
                Reading{cycleTime(cycle), QString::number(sensor).rightJustified(16, u'0'),
                        (cycle + sensor) / 16.0, QString(200, u'5'), ReadingOutcome::Checked});
        if (!log.appendCycle(readings)) {
            std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
            return 1;
        }
        std::printf("committed %d\n", cycle);
        std::fflush(stdout);
    }
}

// A log of version 1's readings, and the cycle that brings it to version 2: an implausible
// reading, which version 1 does not take, and one with values; each in the log's order.
const QString kSensor = QStringLiteral("B90000057466DC28");
const QString kCounter = QStringLiteral("D00000000001C01D");
QList<Reading> version1Readings() {
    return {Reading{kStart, kSensor, 21.5, QStringLiteral("pad"), ReadingOutcome::Checked},
            Reading{kStart + 1000, kSensor, 85.0, QStringLiteral("pad"), ReadingOutcome::PowerOn},
            Reading{kStart + 2000, kSensor, {}, QStringLiteral("pad"), ReadingOutcome::Damaged}};
}
QList<Reading> migratingCycle(qint64 timeMs) {
    return {Reading{timeMs, kSensor, {}, QStringLiteral("A854"), ReadingOutcome::Implausible},
            Reading{timeMs,
                    kCounter,
                    {},
                    QStringLiteral("pad"),
                    ReadingOutcome::Checked,
                    {{"counter.A", "", 12}, {"counter.B", "", 0}}}};
}

int migrationStep = 0;
int migrationStopAt = 0;

// Tells the step and, at the one asked for, waits to be killed.
void reachMigrationStep(const char* what) {
    std::printf("step %d %.80s\n", ++migrationStep, what);
    std::fflush(stdout);
    while (migrationStep == migrationStopAt)
        pause();
}

// The child: opens the version-1 log at argv[3] and appends a cycle, which brings it to version
// 2. SQLite's trace tells each statement before it runs, from the log's own connection, and the
// cycle's end is the last step; at step argv[2] the child stops until it is killed.
int migrateStoppingAt(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    migrationStopAt = std::atoi(argv[2]);
    HistoryLog log(QString::fromLocal8Bit(argv[3]));
    if (!log.open() || QSqlDatabase::connectionNames().size() != 1) {
        std::fprintf(stderr, "not opened as the one connection: %s\n", qPrintable(log.errorText()));
        return 1;
    }
    const QVariant handle =
        QSqlDatabase::database(QSqlDatabase::connectionNames().first(), false).driver()->handle();
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void*, void*, void* sql) {
            reachMigrationStep(static_cast<const char*>(sql));
            return 0;
        },
        nullptr);
    if (!log.appendCycle(migratingCycle(kStart + kDay))) {
        std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
        return 1;
    }
    reachMigrationStep("cycle written");
    return 0;
}

// The log's readings in its order, or one that says the read failed.
QList<Reading> readingsOf(const HistoryLog& log) {
    QList<Reading> readings;
    if (!log.forEachReading(0, std::numeric_limits<qint64>::max(),
                            [&](const Reading& r) { readings.append(r); }))
        readings.append(
            Reading{-1, QStringLiteral("read failed"), {}, {}, ReadingOutcome::NoAnswer});
    return readings;
}

} // namespace

class TestHistoryCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLosesNoCommittedCycle_data();
    void killedWriterLosesNoCommittedCycle();
    void killedUpgradeLeavesAWholeLog();
};

void TestHistoryCrash::killedWriterLosesNoCommittedCycle_data() {
    QTest::addColumn<int>("cyclesBeforeKill"); // reported committed before the kill is sent
    QTest::addColumn<int>("delayMs");          // after that report
    QTest::newRow("during the first cycles") << 1 << 0;
    QTest::newRow("a few cycles in") << 5 << 3;
    // The WAL is checkpointed every few cycles of this size: kills land in one of them too.
    QTest::newRow("after checkpoints") << 40 << 7;
    QTest::newRow("after many checkpoints") << 90 << 1;
}

void TestHistoryCrash::killedWriterLosesNoCommittedCycle() {
    QFETCH(int, cyclesBeforeKill);
    QFETCH(int, delayMs);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/QUENTARIS.sqlite");

    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kWriterOption), path});
    QVERIFY(writer.waitForStarted());
    QList<int> committed;
    const auto readReports = [&] {
        while (writer.canReadLine()) {
            const QByteArray line = writer.readLine().trimmed();
            if (line.startsWith("committed "))
                committed.append(line.mid(10).toInt());
        }
    };
    while (committed.size() < cyclesBeforeKill) {
        QVERIFY2(writer.waitForReadyRead(60000), writer.readAllStandardError().constData());
        readReports();
    }
    QTest::qSleep(delayMs);
    writer.kill(); // SIGKILL
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    readReports();
    for (int i = 0; i < committed.size(); ++i)
        QCOMPARE(committed[i], i);

    // The log opens again, every reported cycle is there whole, and no cycle is there in part.
    HistoryLog log(path);
    QVERIFY2(log.open(), qPrintable(log.errorText()));
    QMap<qint64, int> perCycle;
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    QVERIFY(log.forEachReading(0, std::numeric_limits<qint64>::max(), [&](const Reading& r) {
        ++perCycle[r.timeMs];
        lowest = std::min(lowest, *r.celsius);
        highest = std::max(highest, *r.celsius);
    }));
    QVERIFY(perCycle.size() >= committed.size());
    for (int cycle = 0; cycle < perCycle.size(); ++cycle)
        QCOMPARE(perCycle.value(cycleTime(cycle)), kSensors);
    // The day's rollups hold just the cycles the readings hold.
    const QList<PlotSeries> plot = log.plotSeries(kStart, kStart + kDay - 1, 1);
    QCOMPARE(plot.size(), kSensors);
    double plotLowest = std::numeric_limits<double>::max();
    double plotHighest = std::numeric_limits<double>::lowest();
    for (const PlotSeries& series : plot) {
        QCOMPARE(series.buckets.size(), 1);
        plotLowest = std::min(plotLowest, *series.buckets.first().minimum);
        plotHighest = std::max(plotHighest, *series.buckets.first().maximum);
    }
    QCOMPARE(plotLowest, lowest);
    QCOMPARE(plotHighest, highest);
    log.close();

    RawConnection raw(path);
    QVERIFY(raw.opened());
    QCOMPARE(raw.run({QStringLiteral("PRAGMA integrity_check")}).toString(), QStringLiteral("ok"));
}

void TestHistoryCrash::killedUpgradeLeavesAWholeLog() {
    // Killed before each statement of the upgrade's cycle, and after it, until a run finishes
    // without stopping: the file is then a whole log of version 1 or of version 2, never between.
    const QList<Reading> old = version1Readings();
    const QList<Reading> cycle = migratingCycle(kStart + kDay);
    const QList<Reading> later = migratingCycle(kStart + 2 * kDay);
    bool finished = false;
    for (int stopAt = 1; !finished; ++stopAt) {
        QVERIFY2(stopAt < 200, "the upgrade never finished without stopping");
        ProgramFolder folder;
        QVERIFY(folder.valid());
        const QString path = folder.path() + QStringLiteral("/QUENTARIS.sqlite");
        QVERIFY(writeVersion1Log(path, old, kStart));

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(kMigrationOption), QString::number(stopAt), path});
        QVERIFY(writer.waitForStarted());
        QByteArray step;
        const QByteArray stopLine = "step " + QByteArray::number(stopAt) + ' ';
        while (step.isEmpty() && writer.waitForReadyRead(60000)) {
            while (writer.canReadLine()) {
                const QByteArray line = writer.readLine().trimmed();
                if (line.startsWith(stopLine))
                    step = line;
            }
        }
        if (step.isEmpty()) {
            // Finished without stopping, or its last step was not told.
            QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished());
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
            finished = true;
            step = "finished";
        } else {
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished());
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        }

        QList<Reading> expected = old;
        {
            RawConnection raw(path);
            QVERIFY(raw.opened());
            QCOMPARE(raw.run({QStringLiteral("PRAGMA integrity_check")}).toString(),
                     QStringLiteral("ok"));
            const int version = raw.run({QStringLiteral("PRAGMA user_version")}).toInt();
            const QStringList tables = raw.column(QStringLiteral(
                "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"));
            const QStringList version1{"reading", "rollup", "slave"};
            const QStringList version2{"reading", "reading_value", "rollup", "slave",
                                       "value_rollup"};
            const bool whole =
                (version == 1 && tables == version1) || (version == 2 && tables == version2);
            QVERIFY2(whole, qPrintable(QStringLiteral("%1: version %2 with %3")
                                           .arg(QString::fromLatin1(step))
                                           .arg(version)
                                           .arg(tables.join(' '))));
            if (version == 2)
                expected += cycle;
        }
        {
            HistoryLog reader(path);
            QVERIFY2(reader.openForReading(), qPrintable(reader.errorText()));
            QVERIFY2(readingsOf(reader) == expected, step.constData());
        }
        // The next start brings it to version 2, or goes on with it.
        HistoryLog log(path);
        QVERIFY2(log.open(), qPrintable(log.errorText()));
        QVERIFY2(log.appendCycle(later), qPrintable(log.errorText()));
        QVERIFY2(readingsOf(log) == expected + later, step.constData());
    }
}

int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], kWriterOption) == 0)
        return appendUntilKilled(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kMigrationOption) == 0)
        return migrateStoppingAt(argc, argv);
    QCoreApplication app(argc, argv);
    TestHistoryCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_crash.moc"
