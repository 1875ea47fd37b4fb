// Preloaded into a driver written by others (Debian's owserver) that runs on the simulator's
// pseudo-terminal. Such a driver writes, drains (tcdrain) and flushes both queues (tcflush
// TCIOFLUSH) to drop stale answers. On a serial line the bytes written have left when tcdrain
// returns; a pseudo-terminal still holds them until the far side's kernel work has moved them,
// and the flush throws them away, on a busy machine often. The simulator then never sees them
// and the driver is out of step with it. Here a flush of both queues flushes the input only, as
// it would on a serial line whose output has gone; nothing else of the driver changes.

#include <dlfcn.h>
#include <termios.h>

extern "C" int tcflush(int fd, int queue) {
    using Flush = int (*)(int, int);
    static const auto next = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "tcflush"));
    if (queue == TCOFLUSH)
        return 0;
    return next(fd, queue == TCIOFLUSH ? TCIFLUSH : queue);
}
