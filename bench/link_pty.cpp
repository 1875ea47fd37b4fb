// Round trip of one transaction: SEND_COMMAND through the Qt serial port to quentaris-sim on a
// pseudo-terminal, answering at once. What the program and the line add to a bus operation must
// vanish beside its 8.33 ms on the wire.

#include "Figures.h"
#include "PtyStation.h"
#include "link/BusCommands.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kTransactions = 2000;
// The first transactions open the port and warm the caches.
constexpr int kWarmUp = 20;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    testing::PtyStation pty({});
    if (!pty.serving()) {
        std::fprintf(stderr, "link_pty: quentaris-sim does not serve\n");
        return 2;
    }
    CommandLink& link = pty.station().link;

    std::vector<double> milliseconds;
    milliseconds.reserve(kTransactions);
    for (int i = 0; i < kWarmUp + kTransactions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const LinkAnswer answer = link.SEND_COMMAND(bus::kEcho, 0);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (!answer.is(bus::kEchoAnswer)) {
            std::fprintf(stderr, "link_pty: transaction %d was not answered\n", i);
            return 2;
        }
        if (i >= kWarmUp)
            milliseconds.push_back(took.count());
    }

    // Aim for 1 %; 2 % still vanishes beside the wire.
    const double bound = 0.02 * bench::kWireTime.count();
    return bench::printFigure("transaction round trip (median of 2000)",
                              bench::median(milliseconds), "ms", bound)
               ? 0
               : 1;
}
