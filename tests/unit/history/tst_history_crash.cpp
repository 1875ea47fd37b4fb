#include "ProgramFolder.h"
#include "history/HistoryLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr qint64 kDay = 24 * 60 * 60 * 1000;
// A day boundary, so that a day's plot reads the day's rollup alone.
constexpr qint64 kStart = 1796947200000;
constexpr int kSensors = 1001;
const char* const kWriterOption = "--append-until-killed";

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

} // namespace

class TestHistoryCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLosesNoCommittedCycle_data();
    void killedWriterLosesNoCommittedCycle();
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

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(path);
    QVERIFY(db.open());
    {
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("ok"));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], kWriterOption) == 0)
        return appendUntilKilled(argc, argv);
    QCoreApplication app(argc, argv);
    TestHistoryCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_crash.moc"
