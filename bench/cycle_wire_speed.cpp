// A measuring cycle over 20 sensors against quentaris-sim pacing every transaction to its
// 4800-baud wire time: the cycle's time over its floor, the median of three cycles. The floor is
// what the wire and the conversion allow: the same cycle, run just before on the in-process
// simulator, counts the transactions and the waits it makes on its own (virtual time), and each
// transaction takes its wire time. After each cycle a bare client (blocking reads, no event loop)
// takes the line and shows what the simulator and the machine add on their own at that time; the
// cycle's ratio over the bare client's is the program's own cost. The benchmark and its simulator
// share one core, as in search_wire_speed.

#include "CheckedCycle.h"
#include "Figures.h"
#include "PtyStation.h"
#include "RecordingListRenderer.h"
#include "SimStation.h"
#include "SlaveMix.h"
#include "WireSpeed.h"
#include "history/MeasuringCycle.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kSensors = 20;
constexpr int kCycles = 3;

void fillTable(SlaveTable& table, const QStringList& ids) {
    for (int row = 0; row < ids.size(); ++row)
        table.SLAVE_ROM[row] = ids[row];
}

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);
    const QStringList ids = bench::sensorIds(kSensors);
    const QString slaves = ids.join(QLatin1Char(','));

    testing::SimStation inProcess;
    if (const QString problem = sim::addSlaves(inProcess.bus(), slaves); !problem.isEmpty()) {
        std::fprintf(stderr, "cycle_wire_speed: %s\n", qPrintable(problem));
        return 2;
    }
    fillTable(inProcess.table(), ids);

    testing::PtyStation pty({QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves});
    if (!pty.serving()) {
        std::fprintf(stderr, "cycle_wire_speed: quentaris-sim does not serve\n");
        return 2;
    }
    fillTable(pty.station().table, ids);
    // Each cycle against its own floor: after the first the sensors' resolutions are known, and
    // the conversion wait follows them.
    std::vector<double> overFloor;
    std::vector<double> bareOverWire;
    std::vector<double> floors;
    double transactions = 0;
    for (int i = 0; i < kCycles; ++i) {
        const auto framesBefore = inProcess.device.frames().size();
        const qint64 elapsedBefore = inProcess.elapsedMs();
        if (!bench::cycleReadEverySensor(inProcess.station, inProcess.messages, kSensors)) {
            std::fprintf(stderr, "cycle_wire_speed: the in-process cycle did not read every "
                                 "sensor\n");
            return 2;
        }
        transactions = static_cast<double>(inProcess.device.frames().size() - framesBefore);
        const double waitsMs = static_cast<double>(inProcess.elapsedMs() - elapsedBefore);
        floors.push_back(waitsMs + transactions * bench::kWireTime.count());

        if (!pty.station().link.openPort()) {
            std::fprintf(stderr, "cycle_wire_speed: the port does not open again\n");
            return 2;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool readAll = bench::cycleReadEverySensor(pty.station(), pty.messages(), kSensors);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        pty.station().link.closePort();
        if (!readAll) {
            std::fprintf(stderr, "cycle_wire_speed: a paced cycle did not read every sensor\n");
            return 2;
        }
        overFloor.push_back(took.count() / floors.back());
        const std::optional<double> bare = bench::bareTransactionTime(pty.portPath());
        if (!bare) {
            std::fprintf(stderr, "cycle_wire_speed: the bare client got no answer\n");
            return 2;
        }
        bareOverWire.push_back(*bare / bench::kWireTime.count());
    }
    std::printf("# %d cycles of %.0f transactions, %s, each x floor (bare client x wire):", kCycles,
                transactions,
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");
    for (int i = 0; i < kCycles; ++i)
        std::printf(" %.3f (%.3f; floor %.1f ms)", overFloor[i], bareOverWire[i], floors[i]);
    std::printf("\n");
    return bench::printOverBareClient("measuring cycle at wire speed (20 sensors, median of 3)",
                                      bench::median(overFloor), "x floor",
                                      bench::median(bareOverWire))
               ? 0
               : 1;
}
