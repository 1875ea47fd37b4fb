#include "FileMode.h"
#include "FileSizeLimit.h"
#include "PermissionsEnforced.h"
#include "ProgramFolder.h"
#include "RawConnection.h"
#include "Version1Log.h"
#include "history/HistoryLog.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <tuple>

#include <sys/stat.h>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
// 2026-12-13 00:00 UTC, a day boundary.
constexpr qint64 kStart = 1796947200000;

const QString kSensorA = QStringLiteral("B90000057466DC28");
const QString kSensorB = QStringLiteral("6A000005746C8E28");
const QString kSensorC = QStringLiteral("0F00080283A1E610");
const QString kMonitor = QStringLiteral("C000000000012326");
const QString kCounter = QStringLiteral("D00000000001C01D");

Reading reading(qint64 timeMs, const QString& romId, std::optional<double> celsius,
                ReadingOutcome verdict, const QString& scratchpad = QStringLiteral("pad")) {
    return Reading{timeMs, romId, celsius, scratchpad, verdict};
}

// The readings of a log in the order forEachReading promises.
QList<Reading> sorted(QList<Reading> readings) {
    std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.romId < b.romId;
    });
    return readings;
}

QList<Reading> readAll(const HistoryLog& log, qint64 fromMs = std::numeric_limits<qint64>::min(),
                       qint64 toMs = std::numeric_limits<qint64>::max()) {
    QList<Reading> readings;
    if (!log.forEachReading(fromMs, toMs, [&](const Reading& r) { readings.append(r); }))
        readings.append(reading(-1, QStringLiteral("read failed"), {}, ReadingOutcome::NoAnswer));
    return readings;
}

// Three cycles of every kind of reading.
QList<QList<Reading>> someCycles() {
    return {
        {reading(kStart, kSensorB, 21.5, ReadingOutcome::Checked, "5801..."),
         reading(kStart, kSensorA, -10.0625, ReadingOutcome::Checked)},
        {reading(kStart + kMinute, kSensorA, 85.0, ReadingOutcome::PowerOn),
         reading(kStart + kMinute, kSensorB, {}, ReadingOutcome::Damaged, "FFFFFFFFFFFFFFFF00"),
         reading(kStart + kMinute, kSensorC, {}, ReadingOutcome::NoAnswer, "")},
        {reading(kStart + 2 * kMinute, kSensorC, 0.0, ReadingOutcome::Checked)},
    };
}

// A log at `path` holding one cycle, closed again; false when it could not be written.
bool writeClosedLog(const QString& path, const QList<Reading>& cycle) {
    HistoryLog log(path);
    return log.open() && log.appendCycle(cycle);
}

// What plotSeries should give, worked out from all readings one by one: the temperatures of the
// slaves that measure one, then each slave's quantities from its checked readings.
QList<PlotSeries> bruteForcePlot(const QList<Reading>& readings, qint64 fromMs, qint64 toMs,
                                 qint64 width) {
    using Key = std::tuple<QString, QString, QString>; // ROM id, quantity, unit
    QMap<Key, QMap<qint64, PlotBucket>> perSeries;
    const auto widen = [](PlotBucket& bucket, double value) {
        bucket.minimum = bucket.minimum ? std::min(*bucket.minimum, value) : value;
        bucket.maximum = bucket.maximum ? std::max(*bucket.maximum, value) : value;
    };
    for (const Reading& r : readings) {
        if (r.timeMs < fromMs || r.timeMs > toMs)
            continue;
        qint64 start = r.timeMs - r.timeMs % width;
        if (r.timeMs % width < 0)
            start -= width;
        if (measuresTemperature(r.romId)) {
            PlotBucket& bucket = perSeries[{r.romId, QString(), QString()}][start];
            bucket.timeMs = start;
            if (r.verdict == ReadingOutcome::Checked && r.celsius)
                widen(bucket, *r.celsius);
        }
        if (r.verdict != ReadingOutcome::Checked)
            continue;
        for (const ReadingValue& value : r.values) {
            PlotBucket& bucket = perSeries[{r.romId, value.quantity, value.unit}][start];
            bucket.timeMs = start;
            widen(bucket, value.value);
        }
    }
    QList<PlotSeries> series;
    for (auto line = perSeries.cbegin(); line != perSeries.cend(); ++line) {
        const auto& [romId, quantity, unit] = line.key();
        series.append(PlotSeries{romId, line.value().values(), quantity, unit});
    }
    return series;
}

// Three days of readings of four thermometers, a humidity monitor and a counter, mostly one a
// minute, with whole hours of silence, hours of failed readings only, and readings just either
// side of hour and day boundaries.
QList<QList<Reading>> randomCycles(quint32 seed) {
    QRandomGenerator random(seed);
    const QStringList slaves{kSensorA, kSensorB, kSensorC, QStringLiteral("7E00000000000128"),
                             kMonitor, kCounter};
    double counted = 0;
    QList<QList<Reading>> cycles;
    for (qint64 time = kStart - 3 * kHour; time < kStart + 3 * kDay;) {
        const qint64 hour = (time - kStart) / kHour;
        const bool silent = hour % 11 == 5;
        const bool failing = hour % 13 == 7;
        QList<Reading> cycle;
        for (int s = 0; s < slaves.size(); ++s) {
            if (silent || random.bounded(10) == 0 || (s == 3 && hour > 30))
                continue;
            const int roll = random.bounded(20);
            ReadingOutcome verdict = ReadingOutcome::Checked;
            if (failing || roll == 0)
                verdict = ReadingOutcome::Damaged;
            else if (roll == 1)
                verdict = ReadingOutcome::PowerOn;
            else if (roll == 2)
                verdict = ReadingOutcome::NoAnswer;
            // Neither the monitor nor the counter has a power-on value.
            if (s >= 4 && verdict == ReadingOutcome::PowerOn)
                verdict = ReadingOutcome::Damaged;
            std::optional<double> celsius;
            if (verdict == ReadingOutcome::Checked && slaves[s] != kCounter)
                celsius = random.bounded(2000) / 16.0 - 55.0;
            else if (verdict == ReadingOutcome::PowerOn)
                celsius = 85.0;
            Reading read = reading(time, slaves[s], celsius, verdict);
            if (verdict == ReadingOutcome::Checked && slaves[s] == kMonitor)
                read.values = {{"VDD", "V", random.bounded(500) / 100.0},
                               {"humidity", "%RH", random.bounded(1000) / 10.0}};
            if (verdict == ReadingOutcome::Checked && slaves[s] == kCounter) {
                counted += random.bounded(50);
                read.values = {{"counter.A", "", counted}, {"counter.B", "", 0}};
            }
            cycle.append(read);
        }
        if (!cycle.isEmpty())
            cycles.append(cycle);
        // Mostly a minute apart; one millisecond before and on every 10-minute boundary,
        // where rollups of every width begin and end.
        const qint64 boundary = (time / (10 * kMinute) + 1) * 10 * kMinute;
        const qint64 next = time + kMinute + random.bounded(2000) - 1000;
        time = next > boundary - 1 && time < boundary - 1 ? boundary - 1
               : next > boundary && time < boundary       ? boundary
                                                          : next;
    }
    return cycles;
}

} // namespace

class TestHistoryLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cyclesComeBackAfterReopening();
    void readingsOfARange_data();
    void readingsOfARange();
    void logIsWalWithItsVersion();
    void emptyFileBecomesALog();
    void analysedLogStaysALog();
    void logOfVersion1KeepsEverything_data();
    void logOfVersion1KeepsEverything();
    void severalLogsAtOnce();
    void foreignFilesAreLeftAlone_data();
    void foreignFilesAreLeftAlone();
    void readOnlyPlaces_data();
    void readOnlyPlaces();
    void fullDiskKeepsEarlierCycles();
    void lockedLogIsBusyNotBroken();
    void bucketWidth_data();
    void bucketWidth();
    void plotMatchesEveryReading_data();
    void plotMatchesEveryReading();

private:
    // The random log the plot is compared on, made once: its readings and its folder.
    QList<Reading> plotted_;
    ProgramFolder plotFolder_;
};

void TestHistoryLog::cyclesComeBackAfterReopening() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/QUENTARIS.sqlite");
    QList<Reading> all;
    {
        HistoryLog log(path);
        QVERIFY2(log.open(), qPrintable(log.errorText()));
        QVERIFY(log.isOpen());
        QVERIFY(!log.timeSpan());
        QVERIFY(readAll(log).isEmpty());
        for (const QList<Reading>& cycle : someCycles()) {
            QVERIFY2(log.appendCycle(cycle), qPrintable(log.errorText()));
            all += cycle;
        }
        QCOMPARE(readAll(log), sorted(all));
        log.close();
        QVERIFY(!log.isOpen());
        QVERIFY(!log.appendCycle(someCycles().first()));
        QVERIFY(log.errorText().contains(path));
    }
    HistoryLog again(path);
    QVERIFY2(again.open(), qPrintable(again.errorText()));
    QCOMPARE(readAll(again), sorted(all));
    QCOMPARE(again.timeSpan(), std::make_optional(std::pair{kStart, kStart + 2 * kMinute}));
    // A new cycle after reopening names known slaves by the same rows. Slaves that measure more
    // than a temperature keep their values in their order; a value that is no number is none.
    const qint64 next = kStart + 3 * kMinute;
    const QList<Reading> more{
        reading(next, kSensorA, 22.0, ReadingOutcome::Checked),
        Reading{next,
                kMonitor,
                22.40625,
                "pad",
                ReadingOutcome::Checked,
                {{"VDD", "V", 5.01}, {"VAD", "V", 2.5}, {"humidity", "%RH", 53.8}}},
        Reading{next,
                kCounter,
                {},
                "pad",
                ReadingOutcome::Checked,
                {{"counter.A", "", 4294967295.0}, {"counter.B", "", 0}}}};
    // Nor does a slave without a scratchpad keep one.
    QList<Reading> partly = {
        Reading{next + 1,
                kMonitor,
                {},
                QString(),
                ReadingOutcome::Checked,
                {{"VDD", "V", qQNaN()}, {"VAD", "V", 2.5}, {"counter.A", QString(), 7}}}};
    QVERIFY(again.appendCycle(more));
    QVERIFY(again.appendCycle(partly));
    partly[0].values.removeFirst();
    partly[0].values.last().unit = QStringLiteral("");
    partly[0].scratchpad = QStringLiteral("");
    QCOMPARE(readAll(again), sorted(all + more + partly));
    HistoryLog reader(path);
    QVERIFY2(reader.openForReading(), qPrintable(reader.errorText()));
    QCOMPARE(readAll(reader), readAll(again));
    const QList<PlotSeries> plotted = again.plotSeries(kStart, kStart + 3 * kMinute, 10);
    QCOMPARE(plotted.at(2).buckets.last(), (PlotBucket{kStart + 3 * kMinute, 22.0, 22.0}));
    // The monitor's temperature is plotted, the counter, which has none, is not; after each
    // slave's temperature come its quantities.
    QList<QStringList> plottedIds;
    for (const PlotSeries& line : plotted)
        plottedIds.append({line.romId, line.quantity, line.unit});
    QCOMPARE(plottedIds, (QList<QStringList>{{kSensorC, "", ""},
                                             {kSensorB, "", ""},
                                             {kSensorA, "", ""},
                                             {kMonitor, "", ""},
                                             {kMonitor, "VAD", "V"},
                                             {kMonitor, "VDD", "V"},
                                             {kMonitor, "humidity", "%RH"},
                                             {kCounter, "counter.A", ""},
                                             {kCounter, "counter.B", ""}}));
    QCOMPARE(plotted.at(7).buckets, (QList<PlotBucket>{{next, 4294967295.0, 4294967295.0}}));
    QVERIFY(again.appendCycle({}));
    QCOMPARE(readAll(again).size(), all.size() + more.size() + partly.size());
}

void TestHistoryLog::readingsOfARange_data() {
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<int>("count");
    QTest::newRow("both ends included") << kStart << kStart + kMinute << 5;
    QTest::newRow("one cycle") << kStart + kMinute << kStart + kMinute << 3;
    QTest::newRow("between cycles") << kStart + 1 << kStart + kMinute - 1 << 0;
    QTest::newRow("reversed") << kStart + 2 * kMinute << kStart << 0;
    QTest::newRow("before all") << qint64(0) << kStart - 1 << 0;
}

void TestHistoryLog::readingsOfARange() {
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(int, count);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    HistoryLog log(folder.path() + QStringLiteral("/log.sqlite"));
    QVERIFY(log.open());
    QList<Reading> all;
    for (const QList<Reading>& cycle : someCycles()) {
        QVERIFY(log.appendCycle(cycle));
        all += cycle;
    }
    QList<Reading> expected;
    for (const Reading& r : sorted(all)) {
        if (r.timeMs >= fromMs && r.timeMs <= toMs)
            expected.append(r);
    }
    QCOMPARE(expected.size(), count);
    QCOMPARE(readAll(log, fromMs, toMs), expected);
}

void TestHistoryLog::logIsWalWithItsVersion() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    QVERIFY(writeClosedLog(path, someCycles().first()));
    QVERIFY(ProgramFolder::read(path).startsWith(QByteArray("SQLite format 3", 16)));
    RawConnection raw(path);
    QVERIFY(raw.opened());
    QCOMPARE(raw.run({QStringLiteral("PRAGMA journal_mode")}).toString(), QStringLiteral("wal"));
    QCOMPARE(raw.run({QStringLiteral("PRAGMA user_version")}).toInt(), 2);
    QCOMPARE(raw.run({QStringLiteral("SELECT count(*) FROM reading")}).toInt(), 2);
}

void TestHistoryLog::emptyFileBecomesALog() {
    // What a first start leaves when it is killed before the log's tables were made.
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    QVERIFY(ProgramFolder::write(path, {}));
    HistoryLog log(path);
    QVERIFY2(log.open(), qPrintable(log.errorText()));
    QVERIFY(log.appendCycle(someCycles().first()));
    QCOMPARE(readAll(log).size(), 2);
}

void TestHistoryLog::analysedLogStaysALog() {
    // ANALYZE, as a user or a maintenance script may run it, adds SQLite's own sqlite_stat1.
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    const QList<QList<Reading>> cycles = someCycles();
    QVERIFY(writeClosedLog(path, cycles[0]));
    {
        RawConnection raw(path);
        QVERIFY(raw.opened());
        QCOMPARE(
            raw.run({QStringLiteral("ANALYZE"), QStringLiteral("SELECT count(*) FROM sqlite_schema"
                                                               " WHERE name = 'sqlite_stat1'")})
                .toInt(),
            1);
    }
    HistoryLog log(path);
    QVERIFY2(log.open(), qPrintable(log.errorText()));
    QVERIFY(log.appendCycle(cycles[1]));
    QCOMPARE(readAll(log), sorted(cycles[0] + cycles[1]));
}

void TestHistoryLog::logOfVersion1KeepsEverything_data() {
    QTest::addColumn<bool>("valueTables");
    QTest::newRow("version 1") << false;
    // Version 2's tables made, the version not yet set: it is a log of version 1 still.
    QTest::newRow("left in the middle of its upgrade") << true;
}

void TestHistoryLog::logOfVersion1KeepsEverything() {
    // A log of version 1 as the program wrote it before the verdict "implausible", its verdicts
    // held to 0..3, with the readings of someCycles() and their rollups.
    QFETCH(bool, valueTables);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    const QList<QList<Reading>> cycles = someCycles();
    QList<Reading> old;
    for (const QList<Reading>& cycle : cycles)
        old += cycle;
    QVERIFY(writeVersion1Log(path, old, kStart, valueTables));
    // Read as it is, untouched.
    const QByteArray version1 = ProgramFolder::read(path);
    const QStringList entries = folder.entries();
    const QList<PlotSeries> dayPlot = [&] {
        HistoryLog reader(path);
        if (!reader.openForReading() || readAll(reader) != sorted(old))
            return QList<PlotSeries>{};
        return reader.plotSeries(kStart, kStart + kDay - 1, 1);
    }();
    QCOMPARE(dayPlot.size(), 3);
    QCOMPARE(ProgramFolder::read(path), version1);
    QCOMPARE(folder.entries(), entries);

    // Its first cycle brings it to the current version, which takes values too (a day later,
    // outside the plot compared below).
    const QList<Reading> implausible{
        reading(kStart + 3 * kMinute, kSensorA, {}, ReadingOutcome::Implausible, "A854")};
    const QList<Reading> counted{Reading{kStart + kDay,
                                         kCounter,
                                         {},
                                         "pad",
                                         ReadingOutcome::Checked,
                                         {{"counter.A", "", 12}, {"counter.B", "", 0}}}};
    {
        HistoryLog log(path);
        QVERIFY2(log.open(), qPrintable(log.errorText()));
        QCOMPARE(readAll(log), sorted(old));
        QVERIFY2(log.appendCycle(implausible), qPrintable(log.errorText()));
        QVERIFY2(log.appendCycle(cycles[2]), qPrintable(log.errorText()));
        QVERIFY2(log.appendCycle(counted), qPrintable(log.errorText()));
    }
    // Nothing of it is lost, and it is a whole log of the current version, for writing and
    // reading.
    HistoryLog again(path);
    QVERIFY2(again.open(), qPrintable(again.errorText()));
    QCOMPARE(readAll(again), sorted(old + implausible + cycles[2] + counted));
    HistoryLog reader(path);
    QVERIFY2(reader.openForReading(), qPrintable(reader.errorText()));
    QCOMPARE(readAll(reader), readAll(again));
    // The implausible reading adds no value to the day's rollups, only a failed one.
    QCOMPARE(reader.plotSeries(kStart, kStart + kDay - 1, 1), dayPlot);
    RawConnection raw(path);
    QVERIFY(raw.opened());
    QCOMPARE(raw.run({QStringLiteral("PRAGMA integrity_check")}).toString(), QStringLiteral("ok"));
    QCOMPARE(raw.run({QStringLiteral("PRAGMA user_version")}).toInt(), 2);
    QCOMPARE(raw.run({QStringLiteral("SELECT failed FROM rollup WHERE width_ms = %1 AND slave_id ="
                                     " (SELECT id FROM slave WHERE rom_id = '%2')")
                          .arg(kDay)
                          .arg(kSensorA)})
                 .toInt(),
             2);
}

void TestHistoryLog::severalLogsAtOnce() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    HistoryLog series(path);
    HistoryLog plot(path);
    HistoryLog other(folder.path() + QStringLiteral("/other.sqlite"));
    QVERIFY(series.open());
    QVERIFY(plot.open());
    QVERIFY(other.open());
    const QList<QList<Reading>> cycles = someCycles();
    QVERIFY(series.appendCycle(cycles[0]));
    QVERIFY(other.appendCycle(cycles[1]));
    // The reader sees each cycle once it is committed, and a new slave it has not seen.
    QCOMPARE(readAll(plot), sorted(cycles[0]));
    QVERIFY(plot.appendCycle(cycles[2]));
    QVERIFY(series.appendCycle(cycles[1]));
    QCOMPARE(readAll(series), sorted(cycles[0] + cycles[1] + cycles[2]));
    QCOMPARE(readAll(other), sorted(cycles[1]));
    plot.close();
    QCOMPARE(readAll(series).size(), 6);
}

void TestHistoryLog::foreignFilesAreLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString notALog = QStringLiteral("Die Datei ist kein Verlauf von QUENTARIS");
    const QString damaged = QStringLiteral("Der Verlauf ist beschädigt");
    QTest::newRow("text file") << "text" << notALog;
    QTest::newRow("SQLite header, then garbage") << "garbage" << damaged;
    QTest::newRow("log cut to half its length") << "truncated" << damaged;
    QTest::newRow("log with a page overwritten") << "overwritten" << damaged;
    QTest::newRow("SQLite with other tables") << "other tables" << notALog;
    QTest::newRow("log with one table more") << "extra table" << notALog;
    QTest::newRow("log of a later version")
        << "later version"
        << QStringLiteral("Der Verlauf stammt von einer neueren Version von QUENTARIS");
    QTest::newRow("empty SQLite of another version") << "versioned empty" << notALog;
}

void TestHistoryLog::foreignFilesAreLeftAlone() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/QUENTARIS.sqlite");
    const auto writeLog = [&](int cycles) {
        HistoryLog log(path);
        if (!log.open())
            return false;
        QList<Reading> cycle;
        for (int i = 0; i < 100; ++i)
            cycle.append(reading(kStart, QString::number(i), i, ReadingOutcome::Checked,
                                 QString(200, u'X')));
        for (int i = 0; i < cycles; ++i) {
            for (Reading& r : cycle)
                r.timeMs += kMinute;
            if (!log.appendCycle(cycle))
                return false;
        }
        return true;
    };
    const auto rawSql = [&](const QStringList& statements) {
        RawConnection raw(path);
        return raw.opened() && raw.run(statements).isValid();
    };
    if (kind == "text") {
        QVERIFY(ProgramFolder::write(path, "Einkaufsliste: Äpfel, Birnen\r\n"));
    } else if (kind == "garbage") {
        QByteArray bytes("SQLite format 3", 16);
        for (int i = 0; bytes.size() < 8192; ++i)
            bytes.append(char(i * 131 % 251));
        QVERIFY(ProgramFolder::write(path, bytes));
    } else if (kind == "truncated" || kind == "overwritten") {
        QVERIFY(writeLog(20));
        QByteArray bytes = ProgramFolder::read(path);
        QVERIFY(bytes.size() > 64 * 1024);
        if (kind == "truncated")
            bytes.truncate(bytes.size() / 2);
        else
            bytes.replace(4096 * 3, 4096, QByteArray(4096, '\x5A'));
        QVERIFY(ProgramFolder::write(path, bytes));
    } else if (kind == "other tables") {
        QVERIFY(rawSql({QStringLiteral("CREATE TABLE notes (text TEXT)"),
                        QStringLiteral("INSERT INTO notes VALUES ('Termine')")}));
    } else if (kind == "extra table") {
        QVERIFY(writeLog(1));
        QVERIFY(rawSql({QStringLiteral("CREATE TABLE notes (text TEXT)")}));
    } else if (kind == "later version") {
        QVERIFY(writeLog(1));
        QVERIFY(rawSql({QStringLiteral("PRAGMA user_version=3")}));
    } else {
        QVERIFY(rawSql({QStringLiteral("PRAGMA user_version=7")}));
    }
    // No log connection is left that could write it back.
    const QByteArray before = ProgramFolder::read(path);
    QVERIFY(!before.isNull());
    const QStringList entries = folder.entries();

    HistoryLog log(path);
    QVERIFY(!log.open());
    QVERIFY(!log.isOpen());
    QVERIFY2(log.errorText().startsWith(message), qPrintable(log.errorText()));
    QVERIFY(log.errorText().endsWith(path));
    QVERIFY(!log.appendCycle(someCycles().first()));
    QCOMPARE(ProgramFolder::read(path), before);
    QCOMPARE(folder.entries(), entries);
}

void TestHistoryLog::readOnlyPlaces_data() {
    QTest::addColumn<bool>("folderReadOnly"); // else the file is
    QTest::newRow("read-only folder") << true;
    QTest::newRow("read-only file") << false;
}

void TestHistoryLog::readOnlyPlaces() {
    QFETCH(bool, folderReadOnly);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    const QList<QList<Reading>> cycles = someCycles();
    QVERIFY(writeClosedLog(path, cycles[0]));
    const QByteArray before = ProgramFolder::read(path);
    const QStringList entries = folder.entries();
    {
        const FileMode mode(folderReadOnly ? folder.path() : path, 0555);
        const PermissionsEnforced enforced;
        HistoryLog log(path);
        QVERIFY(!log.open());
        QCOMPARE(log.errorText(), QStringLiteral("Verlauf kann nicht geschrieben werden: ") + path);
        QVERIFY(!log.appendCycle(cycles[1]));
        QVERIFY(log.errorText().endsWith(path));
        if (folderReadOnly) {
            // Nor can a new log be made there.
            HistoryLog fresh(folder.path() + QStringLiteral("/new.sqlite"));
            QVERIFY(!fresh.open());
            QCOMPARE(fresh.errorText(), QStringLiteral("Verlauf kann nicht angelegt werden: ") +
                                            folder.path() + QStringLiteral("/new.sqlite"));
        }
    }
    QCOMPARE(ProgramFolder::read(path), before);
    QCOMPARE(folder.entries(), entries);
    HistoryLog log(path);
    QVERIFY(log.open());
    QCOMPARE(readAll(log), sorted(cycles[0]));
    QVERIFY(log.appendCycle(cycles[1]));
}

void TestHistoryLog::fullDiskKeepsEarlierCycles() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    HistoryLog log(path);
    QVERIFY(log.open());
    const QList<QList<Reading>> cycles = someCycles();
    QVERIFY(log.appendCycle(cycles[0]));
    QVERIFY(log.appendCycle(cycles[1]));
    // A cycle of 1001 sensors with long scratchpad texts: far more than the room left.
    QList<Reading> large;
    for (int i = 0; i < 1001; ++i)
        large.append(reading(kStart + kHour, QStringLiteral("%1").arg(i, 16, 10, QChar(u'0')),
                             20.0 + i / 16.0, ReadingOutcome::Checked, QString(100, u'A')));
    const qint64 used = std::max(QFileInfo(path).size(), QFileInfo(path + "-wal").size());
    {
        const FileSizeLimit full(used + 8192);
        QVERIFY(!log.appendCycle(large));
        QVERIFY(!log.busy());
        QCOMPARE(log.errorText(), QStringLiteral("Verlauf kann nicht geschrieben werden: ") + path);
        QCOMPARE(readAll(log), sorted(cycles[0] + cycles[1]));
        QCOMPARE(log.plotSeries(kStart, kStart + kDay, 100).size(), 3);
    }
    // Once there is room again the log goes on, and the failed cycle left no rollup behind.
    QVERIFY2(log.appendCycle(cycles[2]), qPrintable(log.errorText()));
    log.close();
    HistoryLog again(path);
    QVERIFY(again.open());
    QCOMPARE(readAll(again), sorted(cycles[0] + cycles[1] + cycles[2]));
    QCOMPARE(
        again.plotSeries(kStart, kStart + 2 * kDay - 1, 1),
        bruteForcePlot(cycles[0] + cycles[1] + cycles[2], kStart, kStart + 2 * kDay - 1, 2 * kDay));
}

void TestHistoryLog::lockedLogIsBusyNotBroken() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/log.sqlite");
    const QList<QList<Reading>> cycles = someCycles();
    QVERIFY(writeClosedLog(path, cycles[0]));
    RawConnection other(path);
    QVERIFY(other.opened());
    QVERIFY(other.run({QStringLiteral("BEGIN IMMEDIATE")}).isValid());

    HistoryLog log(path);
    log.setBusyTimeout(std::chrono::milliseconds(10));
    // Opening needs no write lock; the write does, and is told apart from a failure.
    QVERIFY2(log.open(), qPrintable(log.errorText()));
    QVERIFY(!log.appendCycle(cycles[1]));
    QVERIFY(log.busy());
    QVERIFY(other.run({QStringLiteral("ROLLBACK")}).isValid());
    QVERIFY(log.appendCycle(cycles[1]));
    QVERIFY(!log.busy());
    QCOMPARE(readAll(log), sorted(cycles[0] + cycles[1]));
}

void TestHistoryLog::bucketWidth_data() {
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<int>("maxBuckets");
    QTest::addColumn<qint64>("width");
    QTest::newRow("a minute in 60 buckets") << kStart << kStart + kMinute - 1 << 60 << qint64(1000);
    QTest::newRow("a minute and a millisecond in 60")
        << kStart << kStart + kMinute << 60 << qint64(2000);
    QTest::newRow("an hour in 12") << kStart << kStart + kHour - 1 << 12 << 5 * kMinute;
    QTest::newRow("an hour across a boundary in 12")
        << kStart + 1 << kStart + kHour << 12 << 10 * kMinute;
    QTest::newRow("a day in 2000") << kStart << kStart + kDay - 1 << 2000 << kMinute;
    QTest::newRow("a week in 2000") << kStart << kStart + 7 * kDay - 1 << 2000 << 10 * kMinute;
    QTest::newRow("a year in 2000") << kStart << kStart + 365 * kDay - 1 << 2000 << 6 * kHour;
    QTest::newRow("a year in 100") << kStart << kStart + 365 * kDay - 1 << 100 << 4 * kDay;
    QTest::newRow("a day in one") << kStart << kStart + kDay - 1 << 1 << kDay;
    QTest::newRow("two milliseconds across midnight in one")
        << kStart - 1 << kStart << 1 << 3 * kDay;
    QTest::newRow("no buckets asked") << kStart << kStart + 10 << 0 << qint64(1000);
    QTest::newRow("before the epoch") << -kHour << qint64(-1) << 60 << kMinute;
}

void TestHistoryLog::bucketWidth() {
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(int, maxBuckets);
    QFETCH(qint64, width);
    QCOMPARE(plotBucketWidth(fromMs, toMs, maxBuckets), width);
}

void TestHistoryLog::plotMatchesEveryReading_data() {
    QTest::addColumn<qint64>("fromMs");
    QTest::addColumn<qint64>("toMs");
    QTest::addColumn<int>("maxBuckets");
    QTest::addColumn<bool>("failedHour"); // holds an hour of failed readings in buckets <= 1 h
    QTest::newRow("everything in 2000") << kStart - kDay << kStart + 4 * kDay << 2000 << true;
    QTest::newRow("everything in 30 (4 h of hours)")
        << kStart - kDay << kStart + 4 * kDay << 30 << false;
    QTest::newRow("everything in 4 (whole days)")
        << kStart - kDay << kStart + 4 * kDay << 4 << false;
    QTest::newRow("everything in one") << kStart - kDay << kStart + 4 * kDay << 1 << false;
    QTest::newRow("odd edges across days in 20")
        << kStart + 5 * kHour + 12345 << kStart + 2 * kDay + 7 * kHour + 999 << 20 << false;
    QTest::newRow("across midnight in 5 (6 h of hours)")
        << kStart + kDay - 13 * kHour - 1 << kStart + kDay + 13 * kHour + 1 << 5 << false;
    QTest::newRow("a day in 144 (10-minute rollups)")
        << kStart + 3 * kHour + 1 << kStart + kDay + 3 * kHour << 144 << true;
    QTest::newRow("hours on their boundaries in 48")
        << kStart + 10 * kHour << kStart + 34 * kHour - 1 << 48 << true;
    QTest::newRow("one hour from readings")
        << kStart + 30 * kMinute << kStart + 90 * kMinute << 60 << false;
    QTest::newRow("around a boundary in 1-second buckets")
        << kStart + 2 * kHour - 5000 << kStart + 2 * kHour + 5000 << 100 << false;
    QTest::newRow("a millisecond either side of hours in 12")
        << kStart + 8 * kHour - 1 << kStart + 20 * kHour + 1 << 12 << false;
    QTest::newRow("from a boundary to one before the next in 7")
        << kStart + 40 * kHour << kStart + 47 * kHour - 1 << 7 << false;
    QTest::newRow("a silent hour") << kStart + 5 * kHour << kStart + 6 * kHour - 1 << 6 << false;
    QTest::newRow("before the first reading") << kStart - kDay << kStart - 4 * kHour << 50 << false;
}

void TestHistoryLog::plotMatchesEveryReading() {
    QFETCH(qint64, fromMs);
    QFETCH(qint64, toMs);
    QFETCH(int, maxBuckets);
    QFETCH(bool, failedHour);
    const QString path = plotFolder_.path() + QStringLiteral("/log.sqlite");
    if (plotted_.isEmpty()) {
        QVERIFY(plotFolder_.valid());
        const QList<QList<Reading>> cycles = randomCycles(20261213);
        // Half the cycles in one session, the rest after reopening: rollups go on growing.
        for (const auto& [from, to] : {std::pair{qsizetype(0), cycles.size() / 2},
                                       std::pair{cycles.size() / 2, cycles.size()}}) {
            HistoryLog log(path);
            QVERIFY(log.open());
            for (qsizetype i = from; i < to; ++i) {
                QVERIFY(log.appendCycle(cycles[i]));
                plotted_ += cycles[i];
            }
        }
    }
    HistoryLog log(path);
    QVERIFY(log.open());
    const QList<Reading>& all = plotted_;
    const qint64 width = plotBucketWidth(fromMs, toMs, maxBuckets);
    const QList<PlotSeries> plot = log.plotSeries(fromMs, toMs, maxBuckets);
    QVERIFY(log.errorText().isEmpty());
    QCOMPARE(plot, bruteForcePlot(all, fromMs, toMs, width));
    for (const PlotSeries& series : plot) {
        QVERIFY(series.buckets.size() <= maxBuckets);
        for (const PlotBucket& bucket : series.buckets)
            QCOMPARE(bucket.timeMs % width, qint64(0));
    }
    // The comparison covers gaps where the range has them.
    const bool hasGap = std::any_of(plot.cbegin(), plot.cend(), [](const PlotSeries& s) {
        return std::any_of(s.buckets.cbegin(), s.buckets.cend(),
                           [](const PlotBucket& b) { return !b.minimum; });
    });
    if (failedHour)
        QVERIFY(hasGap);
}

QTEST_GUILESS_MAIN(TestHistoryLog)
#include "tst_history_log.moc"
