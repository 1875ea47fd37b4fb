#include "WireSpeed.h"

#include "Figures.h"
#include "link/BusCommands.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace quentaris::bench {

namespace {

// A raw descriptor on the pseudo-terminal; -1 when it would not open.
int openRaw(const QString& portPath) {
    const int fd = ::open(qPrintable(portPath), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// The mean time in milliseconds of `count` exchanges of `request` for one byte that `answers`
// accepts; nullopt when one failed.
template <typename Accepts>
std::optional<double> meanExchangeTime(int fd, const QByteArray& request, int count,
                                       Accepts answers) {
    bool answered = true;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count && answered; ++i) {
        answered &= ::write(fd, request.constData(), request.size()) == request.size();
        char answer = 0;
        answered &= ::read(fd, &answer, 1) == 1 && answers(quint8(answer));
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!answered)
        return std::nullopt;
    return took.count() / count;
}

} // namespace

std::optional<double> bareTransactionTime(const QString& portPath, int transactions) {
    const int fd = openRaw(portPath);
    if (fd < 0)
        return std::nullopt;
    const char frameBytes[] = {char(bus::kFrameStart), char(bus::kEcho), '\0'};
    const QByteArray frame(frameBytes, sizeof frameBytes);
    const std::optional<double> time = meanExchangeTime(
        fd, frame, transactions, [](quint8 answer) { return answer == bus::kEchoAnswer; });
    ::close(fd);
    return time;
}

namespace {

// Reads `count` bytes, each within a second; false when one did not come.
bool readAnswers(int fd, qsizetype count) {
    char buffer[64];
    while (count > 0) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 1000) != 1)
            return false;
        const ssize_t got = ::read(fd, buffer, std::min<qsizetype>(count, sizeof buffer));
        if (got <= 0)
            return false;
        count -= got;
    }
    return true;
}

bool say(int fd, const QList<HostWrite>& writes) {
    for (const HostWrite& write : writes) {
        if (write.waitedBefore.count() > 0)
            std::this_thread::sleep_for(write.waitedBefore);
        if (::write(fd, write.bytes.constData(), write.bytes.size()) != write.bytes.size() ||
            !readAnswers(fd, write.answers))
            return false;
    }
    return true;
}

} // namespace

std::optional<double> replayMilliseconds(const QString& portPath, const QList<HostWrite>& preamble,
                                         const QList<HostWrite>& session) {
    const int fd = openRaw(portPath);
    if (fd < 0)
        return std::nullopt;
    std::optional<double> took;
    if (say(fd, preamble)) {
        const auto start = std::chrono::steady_clock::now();
        if (say(fd, session))
            took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    }
    ::close(fd);
    return took;
}

bool printOverBareClient(const char* name, double programRatio, const char* programUnit,
                         double bareRatio) {
    printReport(name, programRatio, programUnit);
    printReport("  a bare client's echo", bareRatio, "x wire");
    return printFigure("  the program over the bare client", programRatio / bareRatio, "x",
                       kOverBareClientBound);
}

int stayOnThisCore() {
    const int core = ::sched_getcpu();
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(core, &cores);
    return core >= 0 && ::sched_setaffinity(0, sizeof cores, &cores) == 0 ? core : -1;
}

} // namespace quentaris::bench
