#include "WireSpeed.h"

#include "link/BusCommands.h"

#include <chrono>
#include <fcntl.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

namespace quentaris::bench {

std::optional<double> bareTransactionTime(const QString& portPath, int transactions) {
    const int fd = ::open(qPrintable(portPath), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    termios settings{};
    ::tcgetattr(fd, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
    bool answered = true;
    const char frame[] = {char(bus::kFrameStart), char(bus::kEcho), '\0'};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < transactions && answered; ++i) {
        answered &= ::write(fd, frame, sizeof frame) == sizeof frame;
        char answer = 0;
        answered &= ::read(fd, &answer, 1) == 1 && answer == char(bus::kEchoAnswer);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    if (!answered)
        return std::nullopt;
    return took.count() / transactions;
}

int stayOnThisCore() {
    const int core = ::sched_getcpu();
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(core, &cores);
    return core >= 0 && ::sched_setaffinity(0, sizeof cores, &cores) == 0 ? core : -1;
}

} // namespace quentaris::bench
