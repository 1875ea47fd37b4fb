// A full ROM search of 20 slaves against quentaris-sim pacing every transaction to its
// 4800-baud wire time: the total time over the wire time of its transactions. The same search
// on the in-process simulator counts the transactions. After each search a bare client
// (blocking reads, no event loop) takes the line, and shows what the simulator and the machine
// add on their own at that time: the search's ratio over the bare client's is the program's own
// cost. A search takes 22 s, and a burst of the host's work within it adds to it by as much as
// the program's whole cost; such noise only ever adds time, so the fastest search is set
// against the fastest bare client.
//
// The benchmark and its simulator share one core. On a virtual machine whose cores sleep
// between transactions, a wake-up across cores can cost milliseconds when the host is busy;
// that is the machine's cost, not the program's, and it would swamp the 2 % measured here.

#include "CheckedSearch.h"
#include "Figures.h"
#include "PtyStation.h"
#include "SimStation.h"
#include "SlaveMix.h"
#include "WireSpeed.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kSlaves = 20;
constexpr int kSearches = 4;

// The slaves as quentaris-sim's --slaves list: four families, spread serial numbers.
QString slaveList() {
    QStringList items;
    for (int i = 0; i < kSlaves; ++i)
        items.append(
            sim::romIdText(sim::romCode(bench::mixedFamily(i), quint64(i + 1) * 0x9E3779B1u)));
    return items.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);
    const QString slaves = slaveList();

    testing::SimStation inProcess;
    if (const QString problem = sim::addSlaves(inProcess.bus(), slaves); !problem.isEmpty()) {
        std::fprintf(stderr, "search_wire_speed: %s\n", qPrintable(problem));
        return 2;
    }
    if (!bench::searchFindsEverySlave(inProcess.station, inProcess.messages, kSlaves)) {
        std::fprintf(stderr, "search_wire_speed: the in-process search did not find every slave\n");
        return 2;
    }
    const auto transactions = static_cast<double>(inProcess.device.frames().size());

    testing::PtyStation pty({QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves});
    if (!pty.serving()) {
        std::fprintf(stderr, "search_wire_speed: quentaris-sim does not serve\n");
        return 2;
    }
    std::vector<double> overWire;
    std::vector<double> bareOverWire;
    for (int i = 0; i < kSearches; ++i) {
        if (!pty.station().link.openPort()) {
            std::fprintf(stderr, "search_wire_speed: the port does not open again\n");
            return 2;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool foundAll = bench::searchFindsEverySlave(pty.station(), pty.messages(), kSlaves);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        pty.station().link.closePort();
        if (!foundAll) {
            std::fprintf(stderr, "search_wire_speed: a paced search did not find every slave\n");
            return 2;
        }
        overWire.push_back(took.count() / (transactions * bench::kWireTime.count()));
        const std::optional<double> bare = bench::bareTransactionTime(pty.portPath());
        if (!bare) {
            std::fprintf(stderr, "search_wire_speed: the bare client got no answer\n");
            return 2;
        }
        bareOverWire.push_back(*bare / bench::kWireTime.count());
    }
    std::printf("# %d searches of %.0f transactions, %s, each x wire (bare client):", kSearches,
                transactions,
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");
    for (int i = 0; i < kSearches; ++i)
        std::printf(" %.3f (%.3f)", overWire[i], bareOverWire[i]);
    std::printf("\n");
    return bench::printOverBareClient("search at wire speed (20 slaves, fastest of 4)",
                                      *std::ranges::min_element(overWire), "x wire",
                                      *std::ranges::min_element(bareOverWire))
               ? 0
               : 1;
}
