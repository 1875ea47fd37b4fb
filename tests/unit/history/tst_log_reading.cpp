#include "FileMode.h"
#include "PermissionsEnforced.h"
#include "ProgramFolder.h"
#include "history/CsvExport.h"
#include "history/HistoryPlot.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <string>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// 2026-12-13 00:00 UTC.
constexpr qint64 kStart = 1796947200000;
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
const char* const kHolderOption = "--write-and-hold";
const QStringList kCompanions{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

QList<QList<Reading>> cycles() {
    QList<QList<Reading>> all;
    for (int cycle = 0; cycle < 3; ++cycle) {
        const qint64 time = kStart + cycle * kMinute;
        all.append({Reading{time, QStringLiteral("2900000000000128"), 21.5 + cycle,
                            QStringLiteral("pad"), ReadingOutcome::Checked},
                    Reading{time, QStringLiteral("7000000000000228"), -10.125,
                            QStringLiteral("pad"), ReadingOutcome::Checked}});
    }
    return all;
}

bool writeCycles(HistoryLog& log) {
    if (!log.open())
        return false;
    for (const QList<Reading>& cycle : cycles()) {
        if (!log.appendCycle(cycle))
            return false;
    }
    return true;
}

// The child: another program that has written the log and keeps it open (its -wal and -shm
// with it) until its input ends.
int writeAndHold(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    HistoryLog log(QString::fromLocal8Bit(argv[2]));
    if (!writeCycles(log)) {
        std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

// Each file of the folder with its bytes.
QMap<QString, QByteArray> filesOf(const ProgramFolder& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& entry : folder.entries())
        files.insert(entry, ProgramFolder::read(folder.path() + u'/' + entry));
    return files;
}

// What differs in the folder from `before`: files made, changed or gone; empty when nothing.
QStringList changesIn(const ProgramFolder& folder, const QMap<QString, QByteArray>& before) {
    const QMap<QString, QByteArray> now = filesOf(folder);
    QStringList changes;
    for (auto file = now.cbegin(); file != now.cend(); ++file) {
        if (!before.contains(file.key()))
            changes << file.key() + QStringLiteral(" made");
        else if (before.value(file.key()) != file.value())
            changes << file.key() + QStringLiteral(" changed");
    }
    for (auto file = before.cbegin(); file != before.cend(); ++file) {
        if (!now.contains(file.key()))
            changes << file.key() + QStringLiteral(" gone");
    }
    return changes;
}

} // namespace

class TestLogReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingChangesNothing_data();
    void readingChangesNothing();
    void aCheckpointDuringAReadFailsIt();
};

void TestLogReading::readingChangesNothing_data() {
    QTest::addColumn<bool>("writerHolds");
    QTest::addColumn<bool>("readOnly"); // the folder and its files, for this reader

    QTest::newRow("closed log") << false << false;
    QTest::newRow("closed log, read-only for the reader") << false << true;
    QTest::newRow("log held by its writer") << true << false;
    QTest::newRow("log held by its writer, read-only for the reader") << true << true;
}

void TestLogReading::readingChangesNothing() {
    QFETCH(bool, writerHolds);
    QFETCH(bool, readOnly);
    ProgramFolder folder;
    QTemporaryDir exports;
    QVERIFY(folder.valid() && exports.isValid());
    const QString path = folder.path() + QStringLiteral("/QUENTARIS.sqlite");
    QProcess writer;
    if (writerHolds) {
        writer.start(QCoreApplication::applicationFilePath(), {kHolderOption, path});
        QVERIFY(writer.waitForReadyRead(30000));
        QCOMPARE(writer.readLine(), QByteArray("holding\n"));
        // The last cycles are in the -wal only: a reader that passed it by would miss them.
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-shm")));
    } else {
        HistoryLog log(path);
        QVERIFY(writeCycles(log));
    }
    const QMap<QString, QByteArray> before = filesOf(folder);
    QCOMPARE(before.size(), writerHolds ? 3 : 1);

    QList<Reading> expected;
    for (const QList<Reading>& cycle : cycles())
        expected += cycle;
    {
        std::optional<FileMode> modes[4];
        std::optional<PermissionsEnforced> enforced;
        if (readOnly) {
            for (int i = 0; i < kCompanions.size(); ++i)
                modes[i].emplace(path + kCompanions[i], 0444);
            modes[3].emplace(folder.path(), 0555);
            enforced.emplace();
        }
        // The plot and the export, as the windows and the cli look at the log.
        HistoryPlot plot(
            path, [](const QString&) { return QString(); }, [] { return kStart; });
        plot.choose(PlotRange::All);
        QCOMPARE(plot.note(), QString());
        QCOMPARE(plot.lines().size(), 2);
        QCOMPARE(plot.lines().at(0).segments.at(0).size(), 3);
        HistoryLog log(path);
        QCOMPARE(openExistingLog(log), QString());
        QCOMPARE(log.timeSpan(), std::make_optional(std::pair{kStart, kStart + 2 * kMinute}));
        QList<Reading> read;
        QVERIFY(log.forEachReading(kStart, kStart + 2 * kMinute,
                                   [&](const Reading& reading) { read.append(reading); }));
        QCOMPARE(read.size(), expected.size());
        QString error;
        QVERIFY2(exportCsv(
                     log, kStart, kStart + 2 * kMinute, QTimeZone::utc(),
                     [](const QString&) { return QString(); },
                     exports.filePath(QStringLiteral("export.csv")), error),
                 qPrintable(error));
        // Nothing made beside the log while it is open for reading, nothing changed.
        QCOMPARE(changesIn(folder, before), QStringList());
        QVERIFY(!log.appendCycle(cycles().first()));
    }
    QCOMPARE(changesIn(folder, before), QStringList());
    QCOMPARE(ProgramFolder::read(exports.filePath(QStringLiteral("export.csv"))).count("\r\n"),
             1 + expected.size());
    if (writerHolds) {
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);
    }
}

void TestLogReading::aCheckpointDuringAReadFailsIt() {
    // Without a -wal the file is read as it stands, without locks; a writer that starts, writes
    // and ends meanwhile copies its cycle into the file under the reader's feet.
    ProgramFolder folder;
    QVERIFY(folder.valid());
    const QString path = folder.path() + QStringLiteral("/QUENTARIS.sqlite");
    {
        HistoryLog log(path);
        QVERIFY(writeCycles(log));
    }
    HistoryLog reader(path);
    QVERIFY(reader.openForReading());
    const Reading later{kStart + kHour, QStringLiteral("2900000000000128"), 22.0,
                        QStringLiteral("pad"), ReadingOutcome::Checked};
    bool wrote = false;
    const bool read = reader.forEachReading(kStart, kStart + kHour, [&](const Reading&) {
        if (wrote)
            return;
        HistoryLog writer(path);
        wrote = writer.open() && writer.appendCycle({later});
    });
    QVERIFY(wrote);
    QVERIFY(!read);
    QCOMPARE(reader.errorText(), QStringLiteral("Verlauf kann nicht gelesen werden: ") + path);
    // The next read sees the file as it is now.
    QCOMPARE(reader.timeSpan(), std::make_optional(std::pair{kStart, kStart + kHour}));
}

int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], kHolderOption) == 0)
        return writeAndHold(argc, argv);
    QCoreApplication app(argc, argv);
    TestLogReading test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log_reading.moc"
