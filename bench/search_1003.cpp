// An in-process ROM search over 1003 simulated slaves (the simulated port on virtual time, a
// display and a list rendering that do nothing), then the same frames fed straight to a fresh
// device model with the same slaves: the difference is the program's own time per transaction.

#include "DeviceReplay.h"
#include "Figures.h"
#include "SimStation.h"
#include "SlaveMix.h"
#include "registry/SlaveListRenderer.h"
#include "rom/RomSearch.h"
#include "rom/SearchDisplay.h"
#include "sim/RomCode.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kSlaves = 1003;

class SilentDisplay final : public SearchDisplay {
public:
    void load() override {}
    void show() override {}
    QString logText() const override { return {}; }
    void setLogText(const QString&) override {}
    void setRomIdText(const QString&) override {}
    void clearFound() override {}
    void addFound(const QString&) override {}
    bool closeWhenDone() const override { return false; }
    void unload() override {}
};

class SilentRenderer final : public SlaveListRenderer {
public:
    void Command_REFRESH_Click() override {}
};

void addSlaves(sim::BusInterface& device) {
    for (int i = 0; i < kSlaves; ++i)
        device.bus().addRomOnly(sim::romCode(bench::mixedFamily(i), quint64(i) * 0x9E3779B1u));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    testing::SimStation sim;
    addSlaves(sim.device);

    SilentDisplay display;
    SilentRenderer renderer;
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
