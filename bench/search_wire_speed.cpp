// A full ROM search of 20 slaves against quentaris-sim pacing every transaction to its
// 4800-baud wire time: the total time over the wire time of its transactions, the median of
// three searches. The same search on the in-process simulator counts the transactions. For
// comparison, a bare client (blocking reads, no event loop) shows what the simulator and the
// system add on their own.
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
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kSlaves = 20;
constexpr int kSearches = 3;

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
    if (!pty.serving() || !pty.station().link.openPort()) {
        std::fprintf(stderr, "search_wire_speed: quentaris-sim does not serve\n");
        return 2;
    }
    std::vector<double> overWire;
    for (int i = 0; i < kSearches; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool foundAll = bench::searchFindsEverySlave(pty.station(), pty.messages(), kSlaves);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (!foundAll) {
            std::fprintf(stderr, "search_wire_speed: a paced search did not find every slave\n");
            return 2;
        }
        overWire.push_back(took.count() / (transactions * bench::kWireTime.count()));
    }
    pty.station().link.closePort();
    const std::optional<double> bare = bench::bareTransactionTime(pty.portPath());
    if (!bare) {
        std::fprintf(stderr, "search_wire_speed: the bare client got no answer\n");
        return 2;
    }
    std::printf("# %d searches of %.0f transactions, %s:", kSearches, transactions,
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");
    for (const double ratio : overWire)
        std::printf(" %.3f", ratio);
    std::printf(" x wire; a bare client's echo: %.3f x wire\n", *bare / bench::kWireTime.count());
    return bench::printFigure("search at wire speed (20 slaves, median of 3)",
                              bench::median(overWire), "x wire", 1.02)
               ? 0
               : 1;
}
