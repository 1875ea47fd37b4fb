// Round-trip time of one transaction over a pseudo-terminal with a peer that answers at once,
// and the CPU time one answer time-out costs.

#include "link/CommandLink.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "sim/PseudoTerminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kTransactions = 500;
constexpr int kPortNumber = 3;

double processCpuSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

bool readFrame(int fd) {
    char frame[3];
    for (size_t got = 0; got < sizeof frame;) {
        const ssize_t count = ::read(fd, frame + got, sizeof frame - got);
        if (count <= 0)
            return false;
        got += static_cast<size_t>(count);
    }
    return true;
}

// The bus interface: answers the first `answered` frames at once, then takes one more in silence.
void playPeer(int master, int answered) {
    const char answer = 'V';
    for (int i = 0; i < answered; ++i) {
        if (!readFrame(master) || ::write(master, &answer, 1) != 1)
            return;
    }
    readFrame(master);
}

int fail(const char* what) {
    std::fprintf(stderr, "link_pty: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    // Blocking: the peer thread waits in read().
    sim::PseudoTerminal pty;
    if (!pty.open(0).isEmpty())
        return fail("no pseudo-terminal");
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("ports")) ||
        !pty.linkAt(folder.filePath(QStringLiteral("ports/COM%1").arg(kPortNumber))).isEmpty())
        return fail("cannot link the pseudo-terminal as a port");

    QtSerialPort port(PortMap(folder.path(), {}));
    SteadyClock clock;
    CommandLink link(port, clock);
    if (!port.setPortNumber(kPortNumber) || !port.open())
        return fail("cannot open the port");

    std::thread peer(playPeer, pty.masterFd(), kTransactions);

    std::vector<double> milliseconds;
    milliseconds.reserve(kTransactions);
    for (int i = 0; i < kTransactions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const LinkAnswer answer = link.SEND_COMMAND('V', 0);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (!answer.is('V')) {
            peer.detach();
            return fail("a transaction went wrong");
        }
        milliseconds.push_back(took.count());
    }

    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const LinkAnswer silence = link.SEND_COMMAND('V', 0);
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    const double cpuSpent = processCpuSeconds() - cpuBefore;
    peer.join();
    pty.close();
    if (!silence.is(0))
        return fail("the silent peer was not timed out");

    std::sort(milliseconds.begin(), milliseconds.end());
    const double mean =
        std::accumulate(milliseconds.begin(), milliseconds.end(), 0.0) / kTransactions;
    const double p95 = milliseconds[static_cast<size_t>((kTransactions * 95 + 99) / 100 - 1)];
    std::printf("round trip over pty: mean %.3f ms, p95 %.3f ms (%d transactions)\n", mean, p95,
                kTransactions);
    std::printf("CPU during one time-out: %.4f s, %.2f %% of the second (waited %.3f s)\n",
                cpuSpent, 100.0 * cpuSpent, waited.count());
    return 0;
}
