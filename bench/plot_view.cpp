// The history window over a year of a ten-sensor series logged every minute (5.3 million
// readings): opening it on "Alles" until it has drawn, a zoom step (read anew and drawn; the median
// and the slowest, which a user feels), and the peak resident set from opening on. Offscreen, at
// 1200 x 700 pixels.

#include "Figures.h"
#include "RecordingMessages.h"
#include "history/HistoryLog.h"
#include "sim/RomCode.h"
#include "views/Form_VERLAUF.h"

#include <QApplication>
#include <QChart>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace quentaris;

namespace {

constexpr int kSlaves = 10;
constexpr qint64 kMinuteMs = 60'000;
constexpr int kDays = 365;
constexpr int kMinutesPerDay = 24 * 60;
constexpr qint64 kStartMs = 1'700'000'000'000 / kMinuteMs * kMinuteMs;
constexpr qint64 kEndMs = kStartMs + (qint64(kDays) * kMinutesPerDay - 1) * kMinuteMs;
constexpr int kZoomSteps = 10;
// The text of every reading; the plot never looks at it.
const QString kScratchpad = QStringLiteral("5801FFFF7F10100110");
constexpr double kOpenBoundMs = 1000.0;
constexpr double kZoomBoundMs = 100.0;
constexpr double kSlowestZoomBoundMs = 200.0;
constexpr double kMemoryBoundMiB = 200.0;

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Each slave wanders in a daily wave of its own. A day's readings go in one call, for speed: the
// log keeps each reading's own time, and the rollups group by it.
bool writeYear(const QString& path) {
    HistoryLog log(path);
    if (!log.open())
        return false;
    QList<QString> romIds;
    for (int slave = 0; slave < kSlaves; ++slave)
        romIds.append(sim::romIdText(sim::romCode(0x28, quint64(slave) + 1)));
    QList<Reading> day;
    day.reserve(kMinutesPerDay * kSlaves);
    for (qint64 minute = 0; minute < qint64(kDays) * kMinutesPerDay; ++minute) {
        const qint64 timeMs = kStartMs + minute * kMinuteMs;
        for (int slave = 0; slave < kSlaves; ++slave) {
            const double celsius = 10.0 + slave * 2.0 + 5.0 * std::sin(minute * 0.0044 + slave);
            day.append({timeMs, romIds[slave], celsius, kScratchpad, ReadingOutcome::Checked});
        }
        if (day.size() == kMinutesPerDay * kSlaves) {
            if (!log.appendCycle(day))
                return false;
            day.clear();
        }
    }
    return true;
}

// Peak resident set since the last reset, in MiB; nullopt when it cannot be read.
std::optional<double> peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return std::nullopt;
}

// Writing the log grows the set; the window's own peak is measured from here.
bool resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

bool drewEverySlave(const Form_VERLAUF& window) {
    return window.plot().lines().size() == kSlaves && window.plot().note().isEmpty();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("QUENTARIS.sqlite"));
    const auto writing = Steady::now();
    if (!folder.isValid() || !writeYear(path)) {
        std::fprintf(stderr, "plot_view: the log could not be written\n");
        return 2;
    }
    bench::printReport("writing a year of 10 slaves a minute", msSince(writing) / 1000.0, "s");
    // A log a user plots has long been on disk: the kernel's writeback of what was just written
    // (and of the benchmarks before this one) must not run during the zoom steps.
    ::sync();
    if (!resetPeakResident()) {
        std::fprintf(stderr, "plot_view: the peak resident set cannot be reset\n");
        return 2;
    }

    // What opening the log costs by itself (it checks the file), to tell it from the window's part.
    {
        const auto checking = Steady::now();
        HistoryLog log(path);
        if (!log.open()) {
            std::fprintf(stderr, "plot_view: the log does not open\n");
            return 2;
        }
        bench::printReport("opening the year's log alone", msSince(checking), "ms");
    }

    testing::RecordingMessages messages;
    const auto opening = Steady::now();
    Form_VERLAUF window(
        path, [](const QString&) { return QString(); }, messages, folder.path(),
        [] { return kEndMs; });
    window.resize(1200, 700);
    window.show();
    // The first read waits for the chart's layout; reading and drawing count.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const double openMs = msSince(opening);
    if (!drewEverySlave(window)) {
        std::fprintf(stderr, "plot_view: the window did not draw every slave\n");
        return 2;
    }

    std::vector<double> zoomMs;
    for (int step = 0; step < kZoomSteps; ++step) {
        // In five times about the middle, then out again.
        const double factor = step < kZoomSteps / 2 ? 0.5 : 2.0;
        const auto zooming = Steady::now();
        window.zoom(factor, 0.5);
        QCoreApplication::processEvents();
        zoomMs.push_back(msSince(zooming));
        if (!drewEverySlave(window)) {
            std::fprintf(stderr, "plot_view: a zoom step lost slaves\n");
            return 2;
        }
    }
    const std::optional<double> peakMiB = peakResidentMiB();
    if (!peakMiB) {
        std::fprintf(stderr, "plot_view: no peak resident set\n");
        return 2;
    }

    std::printf("# zoom steps in ms:");
    for (const double ms : zoomMs)
        std::printf(" %.0f", ms);
    std::printf("\n");
    bool kept =
        bench::printFigure("history window opened on all, 10 x 1 year", openMs, "ms", kOpenBoundMs);
    kept &=
        bench::printFigure("history zoom step, median", bench::median(zoomMs), "ms", kZoomBoundMs);
    kept &= bench::printFigure("history zoom step, slowest",
                               *std::max_element(zoomMs.begin(), zoomMs.end()), "ms",
                               kSlowestZoomBoundMs);
    kept &=
        bench::printFigure("history window peak resident set", *peakMiB, "MiB", kMemoryBoundMiB);
    return kept ? 0 : 1;
}
