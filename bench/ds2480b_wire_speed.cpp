// A ROM search and measuring cycles over 20 sensors through a DS2480B: quentaris-sim
// --adapter ds2480b --pace answers each byte at its time on a real line (10 bits a byte at
// 9600 baud, the 1-Wire resets and slots it causes, the next byte coming in while the previous
// one is carried out). Each is held against its floor: the same search or cycle, run just before
// on the in-process DS2480B, timed byte by byte by the same wire model for a host that answers
// at once, plus the host's own waits. For comparison, a bare client (blocking reads, no event
// loop) shows what the simulator adds on its own, and the same search and cycle on the bus
// interface at 4800 baud show how much faster the DS2480B is. The benchmark and its simulators
// share one core, as in search_wire_speed.

#include "CheckedCycle.h"
#include "CheckedSearch.h"
#include "Figures.h"
#include "PtyStation.h"
#include "RecordingMessages.h"
#include "SlaveMix.h"
#include "WireFloorDevice.h"
#include "WireSpeed.h"
#include "sim/Ds2480bTiming.h"
#include "sim/RomCode.h"
#include "sim/SimulatedPort.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kSensors = 20;
constexpr int kRuns = 3;

// Milliseconds that `run` took, or nullopt when it failed.
std::optional<double> timed(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    const bool done = run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return done ? std::optional(took.count()) : std::nullopt;
}

// The in-process DS2480B whose floor the benchmark reads.
struct FloorStation {
    sim::VirtualClock clock;
    bench::WireFloorDevice device{clock};
    sim::SimulatedPort port{device, clock};
    testing::RecordingMessages messages;
    Station station{port, clock, messages, InterfaceKind::Ds2480b};
};

int fail(const char* what) {
    std::fprintf(stderr, "ds2480b_wire_speed: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);
    const QStringList ids = bench::sensorIds(kSensors);
    const QString slaves = ids.join(QLatin1Char(','));
    const QStringList simOptions{QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves};

    FloorStation floor;
    if (const QString problem = sim::addSlaves(floor.device.bus(), slaves); !problem.isEmpty())
        return fail(qPrintable(problem));
    testing::PtyStation ds2480b(simOptions, InterfaceKind::Ds2480b);
    if (!ds2480b.serving() || !ds2480b.station().link.openPort())
        return fail("quentaris-sim --adapter ds2480b does not serve");

    // The search, against the floor of the same search in-process.
    const auto floorBefore = floor.device.floor();
    if (!bench::searchFindsEverySlave(floor.station, floor.messages, kSensors))
        return fail("the in-process search did not find every sensor");
    const double searchFloor = (floor.device.floor() - floorBefore).count();
    std::vector<double> searches;
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<double> took = timed([&] {
            return bench::searchFindsEverySlave(ds2480b.station(), ds2480b.messages(), kSensors);
        });
        if (!took)
            return fail("a paced search did not find every sensor");
        searches.push_back(*took);
    }

    // The cycles, each against its own floor: after the first the sensors' resolutions are
    // known, and the conversion wait follows them.
    std::vector<double> cycles;
    std::vector<double> cycleFloors;
    for (int i = 0; i < kRuns; ++i) {
        const auto before = floor.device.floor();
        if (!bench::cycleReadEverySensor(floor.station, floor.messages, kSensors))
            return fail("the in-process cycle did not read every sensor");
        cycleFloors.push_back((floor.device.floor() - before).count());
        const std::optional<double> took = timed([&] {
            return bench::cycleReadEverySensor(ds2480b.station(), ds2480b.messages(), kSensors);
        });
        if (!took)
            return fail("a paced cycle did not read every sensor");
        cycles.push_back(*took);
    }
    ds2480b.station().link.closePort();
    const std::optional<double> bare = bench::bareDs2480bResetTime(ds2480b.portPath());
    if (!bare)
        return fail("the bare client got no answer");

    // The bus interface: one search, and a second cycle, whose conversion waits as long as the
    // DS2480B's last.
    testing::PtyStation frames(simOptions);
    if (!frames.serving() || !frames.station().link.openPort())
        return fail("quentaris-sim does not serve");
    const std::optional<double> frameSearch = timed([&] {
        return bench::searchFindsEverySlave(frames.station(), frames.messages(), kSensors);
    });
    const auto frameCycle = [&] {
        return timed([&] {
            return bench::cycleReadEverySensor(frames.station(), frames.messages(), kSensors);
        });
    };
    if (!frameSearch || !frameCycle())
        return fail("the bus interface's search or first cycle failed");
    const std::optional<double> secondFrameCycle = frameCycle();
    if (!secondFrameCycle)
        return fail("the bus interface's second cycle failed");

    std::vector<double> searchRatios;
    for (const double took : searches)
        searchRatios.push_back(took / searchFloor);
    std::vector<double> cycleRatios;
    for (int i = 0; i < kRuns; ++i)
        cycleRatios.push_back(cycles[i] / cycleFloors[i]);
    const std::chrono::duration<double, std::milli> resetWire =
        2 * sim::ds2480bWire::byteTime(9600) + sim::ds2480bWire::kResetTime;

    std::printf("# %s: searches",
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");
    for (const double took : searches)
        std::printf(" %.0f", took);
    std::printf(" ms (floor %.1f ms); cycles", searchFloor);
    for (int i = 0; i < kRuns; ++i)
        std::printf(" %.0f (floor %.1f)", cycles[i], cycleFloors[i]);
    std::printf(" ms; a bare client's reset: %.3f x wire; the bus interface: search %.0f ms, "
                "cycle %.0f ms\n",
                *bare / resetWire.count(), *frameSearch, *secondFrameCycle);
    bool kept = bench::printFigure("DS2480B search at wire speed (20 sensors, median of 3)",
                                   bench::median(searchRatios), "x floor", 1.05);
    kept &= bench::printFigure("DS2480B measuring cycle at wire speed (20 sensors, median of 3)",
                               bench::median(cycleRatios), "x floor", 1.05);
    bench::printReport("DS2480B search speed-up over the bus interface",
                       *frameSearch / bench::median(searches), "x");
    bench::printReport("DS2480B cycle speed-up over the bus interface",
                       *secondFrameCycle / cycles.back(), "x");
    return kept ? 0 : 1;
}
