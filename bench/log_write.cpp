// Committing one cycle of a series over 1001 sensors to the history log: its readings and its
// rollups in one transaction, on a log that already holds 500 such cycles. The median of the runs,
// and the slowest: enough runs that the write-ahead log fills and a commit also checkpoints it into
// the database, which is the commit a running series waits longest for.

#include "Figures.h"
#include "history/HistoryLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kSensors = 1001;
// Enough earlier readings (half a million) that a cycle whose cost grows with the log shows.
constexpr int kWarmUpCycles = 500;
constexpr int kRuns = 60;
constexpr double kBoundMs = 50.0;
constexpr double kSlowestBoundMs = 150.0;
constexpr qint64 kStart = 1796947200000;

QList<Reading> cycle(int number) {
    QList<Reading> readings;
    for (int sensor = 0; sensor < kSensors; ++sensor) {
        readings.append(Reading{kStart + qint64(number) * 60000,
                                QString::number(sensor, 16).rightJustified(14, u'0') + "28",
                                20.0 + (number + sensor) % 64 / 16.0,
                                QStringLiteral("50054B467FFF0C101C"), ReadingOutcome::Checked});
    }
    return readings;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("QUENTARIS.sqlite"));
    HistoryLog log(path);
    if (!folder.isValid() || !log.open()) {
        std::fprintf(stderr, "no log: %s\n", qPrintable(log.errorText()));
        return 1;
    }
    int number = 0;
    for (; number < kWarmUpCycles; ++number) {
        if (!log.appendCycle(cycle(number)))
            return 1;
    }
    std::vector<double> runs;
    // Only a checkpoint writes the database file itself: a run that grew it made one.
    std::vector<double> checkpointRuns;
    for (int run = 0; run < kRuns; ++run, ++number) {
        const QList<Reading> readings = cycle(number);
        const qint64 databaseBytes = QFileInfo(path).size();
        const auto start = std::chrono::steady_clock::now();
        if (!log.appendCycle(readings)) {
            std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
            return 1;
        }
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        runs.push_back(spent.count());
        if (QFileInfo(path).size() != databaseBytes)
            checkpointRuns.push_back(runs.back());
    }
    if (checkpointRuns.empty()) {
        std::fprintf(stderr, "log_write: no commit checkpointed the write-ahead log\n");
        return 1;
    }
    std::printf("# %d runs after %d cycles; those with a checkpoint in ms:", kRuns, kWarmUpCycles);
    for (const double ms : checkpointRuns)
        std::printf(" %.1f", ms);
    std::printf("\n");
    bool kept = bench::printFigure("commit a cycle of 1001 readings, median", bench::median(runs),
                                   "ms", kBoundMs);
    kept &= bench::printFigure("commit a cycle of 1001 readings, slowest",
                               *std::max_element(runs.begin(), runs.end()), "ms", kSlowestBoundMs);
    return kept ? 0 : 1;
}
