// The order of 30 DS28EA00 along a cable (CHAIN ON, a CONDITIONAL READ ROM and a CHAIN DONE per
// device, CHAIN OFF) against quentaris-sim pacing every transaction to its 4800-baud wire time:
// the walk's time over its floor, the median of three. The floor is the wire time of the
// transactions the same walk makes on the in-process simulator; after each walk a bare client
// takes the line and shows what the simulator and the machine add on their own, and the walk's
// ratio over the bare client's is the program's own cost. The benchmark and its simulator share
// one core, as in search_wire_speed.

#include "Figures.h"
#include "FloorRun.h"
#include "PtyStation.h"
#include "SimStation.h"
#include "WireSpeed.h"
#include "chain/ChainOrder.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kDevices = 30;
constexpr int kWalks = 3;

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);
    // Chained in the list's order, with serial numbers that do not follow it.
    QStringList items;
    QStringList cableOrder;
    for (int i = 0; i < kDevices; ++i) {
        const quint64 serial = quint64(i + 1) * 0x9E3779B1u;
        items.append(QStringLiteral("42:%1").arg(serial, 0, 16));
        cableOrder.append(sim::romIdText(sim::romCode(0x42, serial)));
    }
    const QString slaves = items.join(QLatin1Char(','));

    testing::SimStation inProcess;
    if (const QString problem = sim::addSlaves(inProcess.bus(), slaves); !problem.isEmpty()) {
        std::fprintf(stderr, "chain_order_wire_speed: %s\n", qPrintable(problem));
        return 2;
    }
    testing::PtyStation pty({QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves});
    if (!pty.serving()) {
        std::fprintf(stderr, "chain_order_wire_speed: quentaris-sim does not serve\n");
        return 2;
    }
    const bench::BusWork walk = [&cableOrder](Station& station,
                                              testing::RecordingMessages& messages) {
        const ChainOrder order = findChainOrder(station);
        return order.result == ChainOrderResult::Found && order.romIds == cableOrder &&
               messages.texts.isEmpty();
    };
    std::vector<double> overFloor;
    std::vector<double> bareOverWire;
    std::printf("# %d walks of %d DS28EA00, %s, each x floor (bare client x wire):", kWalks,
                kDevices,
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");
    for (int i = 0; i < kWalks; ++i) {
        QString error;
        const std::optional<bench::FloorRun> run =
            bench::runAgainstFloor(inProcess, pty, walk, error);
        if (!run) {
            std::printf("\n");
            std::fprintf(stderr, "chain_order_wire_speed: %s\n", qPrintable(error));
            return 2;
        }
        overFloor.push_back(run->overFloor);
        bareOverWire.push_back(run->bareOverWire);
        std::printf(" %.3f (%.3f; %.0f transactions, floor %.1f ms)", run->overFloor,
                    run->bareOverWire, run->transactions, run->floorMs);
    }
    std::printf("\n");
    return bench::printOverBareClient("chain order of 30 DS28EA00 (median of 3)",
                                      bench::median(overFloor), "x floor",
                                      bench::median(bareOverWire))
               ? 0
               : 1;
}
