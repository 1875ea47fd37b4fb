// An in-process ROM search over 1003 simulated slaves (the simulated port on virtual time, a
// display and a list rendering that do nothing), then the same frames fed straight to a fresh
// device model with the same slaves: the difference is the program's own time per transaction.

#include "DeviceReplay.h"
#include "Figures.h"
#include "SimStation.h"
#include "SlaveMix.h"
#include "registry/UnshownListRenderer.h"
#include "rom/RomSearch.h"
#include "rom/UnshownSearchDisplay.h"
#include "sim/RomCode.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kSlaves = 1003;

void addSlaves(sim::BusInterface& device) {
    for (int i = 0; i < kSlaves; ++i)
        device.bus().addRomOnly(sim::romCode(bench::mixedFamily(i), quint64(i) * 0x9E3779B1u));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    testing::SimStation sim;
    addSlaves(sim.device);

    UnshownSearchDisplay display;
    UnshownListRenderer renderer;
    const auto start = std::chrono::steady_clock::now();
    SEARCH_ROM(sim.station, display, renderer, false);
    const double searchSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sim.table().SLAVE_COUNT != kSlaves || !sim.messages.texts.isEmpty()) {
        std::fprintf(stderr, "search_1003: found %lld slaves instead of %d; messages: %s\n",
                     static_cast<long long>(sim.table().SLAVE_COUNT), kSlaves,
                     qPrintable(sim.messages.texts.join(QStringLiteral(" | "))));
        return 2;
    }

    // The device model alone: the same bus answers the same frames with the same bytes.
    sim::BusInterface replayed;
    addSlaves(replayed);
    const QList<sim::Frame>& frames = sim.device.frames();
    const std::optional<double> simulatorSeconds = bench::replaySeconds(frames, replayed);
    if (!simulatorSeconds) {
        std::fprintf(stderr, "search_1003: the device model alone left frames unanswered\n");
        return 2;
    }

    const auto transactions = static_cast<double>(frames.size());
    std::printf("# %.0f transactions: search %.2f s, device model alone %.2f s\n", transactions,
                searchSeconds, *simulatorSeconds);
    bench::printReport("search of 1003 slaves: own time per transaction",
                       (searchSeconds - *simulatorSeconds) / transactions * 1e6, "us");
    return 0;
}
