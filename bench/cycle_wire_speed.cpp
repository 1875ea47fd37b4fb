// Measuring cycles against quentaris-sim pacing every transaction to its 4800-baud wire time:
// the cycle's time over its floor, the median of three cycles, on two buses: 20 sensors, and a
// mixed bus of 10 thermometers, 5 DS2438 humidity monitors, 5 DS2413 switches and 2 DS2423
// counters. The floor is what the wire and the conversions allow: the same cycle, run just
// before on the in-process simulator, counts the transactions and the waits it makes on its own
// (virtual time), and each transaction takes its wire time. After each cycle a bare client
// (blocking reads, no event loop) takes the line and shows what the simulator and the machine
// add on their own at that time; the cycle's ratio over the bare client's is the program's own
// cost. The benchmark and its simulator share one core, as in search_wire_speed.

#include "CheckedCycle.h"
#include "Figures.h"
#include "FloorRun.h"
#include "PtyStation.h"
#include "SimStation.h"
#include "SlaveMix.h"
#include "WireSpeed.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kCycles = 3;
// The issue's own bound for the mixed bus, over the floor itself.
constexpr double kMixedBound = 1.02;

// The mixed bus: thermometers of the three families, then the other families in turn.
QStringList mixedIds() {
    QStringList ids = bench::sensorIds(10);
    const struct {
        quint8 family;
        int count;
    } others[] = {{0x26, 5}, {0x3A, 5}, {0x1D, 2}};
    quint64 serial = 0x100;
    for (const auto& other : others) {
        for (int i = 0; i < other.count; ++i)
            ids.append(sim::romIdText(sim::romCode(other.family, ++serial * 0x9E3779B1u)));
    }
    return ids;
}

struct BusFigures {
    double transactions = 0;
    std::vector<double> overFloor;
    std::vector<double> bareOverWire;
    std::vector<double> floors;
};

// kCycles cycles over `ids`, each against its own floor: after the first the sensors'
// resolutions are known, and the conversion wait follows them.
std::optional<BusFigures> measureBus(const QStringList& ids) {
    const QString slaves = ids.join(QLatin1Char(','));
    testing::SimStation inProcess;
    if (const QString problem = sim::addSlaves(inProcess.bus(), slaves); !problem.isEmpty()) {
        std::fprintf(stderr, "cycle_wire_speed: %s\n", qPrintable(problem));
        return std::nullopt;
    }
    testing::PtyStation pty({QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves});
    if (!pty.serving()) {
        std::fprintf(stderr, "cycle_wire_speed: quentaris-sim does not serve\n");
        return std::nullopt;
    }
    for (int row = 0; row < ids.size(); ++row) {
        inProcess.table().SLAVE_ROM[row] = ids[row];
        pty.station().table.SLAVE_ROM[row] = ids[row];
    }
    const int slaveCount = int(ids.size());
    const bench::BusWork cycle = [slaveCount](Station& station,
                                              testing::RecordingMessages& messages) {
        return bench::cycleReadEverySensor(station, messages, slaveCount);
    };
    BusFigures figures;
    for (int i = 0; i < kCycles; ++i) {
        QString error;
        const std::optional<bench::FloorRun> run =
            bench::runAgainstFloor(inProcess, pty, cycle, error);
        if (!run) {
            std::fprintf(stderr, "cycle_wire_speed: %s\n", qPrintable(error));
            return std::nullopt;
        }
        figures.transactions = run->transactions;
        figures.overFloor.push_back(run->overFloor);
        figures.bareOverWire.push_back(run->bareOverWire);
        figures.floors.push_back(run->floorMs);
    }
    return figures;
}

void printCycles(const char* bus, int core, const BusFigures& figures) {
    std::printf("# %s: %d cycles of %.0f transactions, %s, each x floor (bare client x wire):", bus,
                kCycles, figures.transactions,
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");
    for (int i = 0; i < kCycles; ++i)
        std::printf(" %.3f (%.3f; floor %.1f ms)", figures.overFloor[i], figures.bareOverWire[i],
                    figures.floors[i]);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);

    const std::optional<BusFigures> sensors = measureBus(bench::sensorIds(20));
    if (!sensors)
        return 2;
    printCycles("20 sensors", core, *sensors);
    bool kept = bench::printOverBareClient(
        "measuring cycle at wire speed (20 sensors, median of 3)",
        bench::median(sensors->overFloor), "x floor", bench::median(sensors->bareOverWire));

    const std::optional<BusFigures> mixed = measureBus(mixedIds());
    if (!mixed)
        return 2;
    printCycles("10 thermometers, 5 DS2438, 5 DS2413, 2 DS2423", core, *mixed);
    kept = bench::printFigure("mixed cycle at wire speed (median of 3)",
                              bench::median(mixed->overFloor), "x floor", kMixedBound) &&
           kept;
    kept = bench::printOverBareClient("mixed cycle's own cost (median of 3)",
                                      bench::median(mixed->overFloor), "x floor",
                                      bench::median(mixed->bareOverWire)) &&
           kept;
    return kept ? 0 : 1;
}
