// CPU time while the program waits: for the answer of a silent interface (quentaris-sim
// --silent, the one-second time-out) and in WAIT_ONE_SECOND. Both sleep in an event loop; a
// busy wait would cost the whole second.

#include "Figures.h"
#include "PtyStation.h"
#include "link/BusCommands.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>

using namespace quentaris;

namespace {

constexpr int kRepetitions = 3;
constexpr double kBoundPercent = 1.0;

// The median share of CPU time over wall time of `wait`, in percent.
double cpuPercent(const std::function<void()>& wait) {
    std::vector<double> percents;
    for (int i = 0; i < kRepetitions; ++i) {
        const double cpuBefore = bench::processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        wait();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        percents.push_back(100.0 * (bench::processCpuSeconds() - cpuBefore) / wall.count());
    }
    return bench::median(percents);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    testing::PtyStation pty({QStringLiteral("--silent")});
    if (!pty.serving() || !pty.station().link.openPort()) {
        std::fprintf(stderr, "cpu_waiting: quentaris-sim does not serve\n");
        return 2;
    }
    CommandLink& link = pty.station().link;

    bool timedOut = true;
    const double timeOut = cpuPercent([&] {
        const LinkAnswer answer = link.SEND_COMMAND(bus::kEcho, 0);
        timedOut &= !answer.ok() && answer.error() == LinkError::TimedOut;
    });
    if (!timedOut) {
        std::fprintf(stderr, "cpu_waiting: the silent interface answered\n");
        return 2;
    }
    const double oneSecond = cpuPercent([&] { link.WAIT_ONE_SECOND(); });

    bool kept =
        bench::printFigure("CPU while waiting: answer time-out", timeOut, "%", kBoundPercent);
    kept &= bench::printFigure("CPU while waiting: WAIT_ONE_SECOND", oneSecond, "%", kBoundPercent);
    return kept ? 0 : 1;
}
