// The plot's reads from a year of a series: 10 sensors, one reading a minute (5.3 M readings),
// built through appendCycle a day at a time. Then, on the log opened afresh: the whole year in
// at most 2000 buckets per sensor (opening and the time span included), zoom steps to a quarter,
// a week and a day at several places, and the process's peak memory.

#include "Figures.h"
#include "history/HistoryLog.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include <sys/resource.h>

using namespace quentaris;

namespace {

constexpr int kSensors = 10;
constexpr int kMinutes = 525600;
constexpr qint64 kMinute = 60000;
constexpr qint64 kDay = 24 * 60 * kMinute;
constexpr qint64 kStart = 1767225600000; // 2026-01-01 00:00 UTC
constexpr int kMaxBuckets = 2000;
constexpr int kZoomPlaces = 7;
constexpr double kAllBoundMs = 1000.0;
constexpr double kZoomBoundMs = 100.0;
constexpr double kPeakBoundMiB = 200.0;

using WallClock = std::chrono::steady_clock;

double msSince(WallClock::time_point start) {
    return std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
}

// Every 97th reading fails, and one sensor is silent for a week in spring.
bool build(HistoryLog& log) {
    QRandomGenerator random(2026);
    double celsius[kSensors] = {};
    for (int day = 0; day * 1440 < kMinutes; ++day) {
        QList<Reading> readings;
        readings.reserve(1440 * kSensors);
        for (int minute = day * 1440; minute < (day + 1) * 1440; ++minute) {
            for (int sensor = 0; sensor < kSensors; ++sensor) {
                if (sensor == 3 && day >= 90 && day < 97)
                    continue;
                celsius[sensor] += (int(random.bounded(3)) - 1) / 16.0;
                const bool failed = (minute + sensor) % 97 == 0;
                readings.append(Reading{
                    kStart + minute * kMinute, QStringLiteral("%1000005746C8E28").arg(sensor),
                    failed ? std::nullopt : std::optional<double>(celsius[sensor]),
                    QStringLiteral("50054B467FFF0C101C"),
                    failed ? ReadingOutcome::Damaged : ReadingOutcome::Checked});
            }
        }
        if (!log.appendCycle(readings)) {
            std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
            return false;
        }
    }
    return true;
}

// The median time of plotting ranges of `width` at several places of the year.
double zoomMs(const HistoryLog& log, qint64 width, qint64& buckets) {
    QRandomGenerator random(13);
    std::vector<double> runs;
    for (int place = 0; place < kZoomPlaces; ++place) {
        const qint64 from = kStart + qint64(random.bounded(kMinutes)) * kMinute;
        const auto start = WallClock::now();
        const QList<PlotSeries> plot = log.plotSeries(from, from + width, kMaxBuckets);
        runs.push_back(msSince(start));
        for (const PlotSeries& series : plot)
            buckets += series.buckets.size();
    }
    return bench::median(runs);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("QUENTARIS.sqlite"));
    {
        HistoryLog log(path);
        if (!folder.isValid() || !log.open()) {
            std::fprintf(stderr, "no log: %s\n", qPrintable(log.errorText()));
            return 1;
        }
        const auto start = WallClock::now();
        if (!build(log))
            return 1;
        std::printf("# %d sensors x %d minutes\n", kSensors, kMinutes);
        bench::printReport("build the log, a day per transaction", msSince(start) / 1000.0, "s");
    }
    bench::printReport("log file size", QFileInfo(path).size() / 1048576.0, "MiB");

    bool kept = true;
    const auto start = WallClock::now();
    HistoryLog log(path);
    if (!log.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(log.errorText()));
        return 1;
    }
    const double openMs = msSince(start);
    const auto span = log.timeSpan();
    if (!span)
        return 1;
    const QList<PlotSeries> all = log.plotSeries(span->first, span->second, kMaxBuckets);
    const double allMs = msSince(start);
    qint64 allBuckets = 0;
    for (const PlotSeries& series : all)
        allBuckets += series.buckets.size();
    bench::printReport("open the log (examination included)", openMs, "ms");
    kept &=
        bench::printFigure("open, time span, whole year in 2000 buckets", allMs, "ms", kAllBoundMs);
    bench::printReport("  buckets of the whole year, all sensors", double(allBuckets), "");

    qint64 buckets = 0;
    kept &= bench::printFigure("zoom to 91 days (median of 7 places)",
                               zoomMs(log, 91 * kDay, buckets), "ms", kZoomBoundMs);
    kept &= bench::printFigure("zoom to a week (median of 7 places)",
                               zoomMs(log, 7 * kDay, buckets), "ms", kZoomBoundMs);
    kept &= bench::printFigure("zoom to a day (median of 7 places)", zoomMs(log, kDay, buckets),
                               "ms", kZoomBoundMs);
    bench::printReport("  buckets of the zoom steps, all sensors", double(buckets), "");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    kept &=
        bench::printFigure("peak resident memory", usage.ru_maxrss / 1024.0, "MiB", kPeakBoundMiB);
    return kept ? 0 : 1;
}
