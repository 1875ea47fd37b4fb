#include "link/SteadyClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <utility>

namespace quentaris {

Clock::Duration SteadyClock::now() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

void SteadyClock::waitUntil(Duration deadline) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now());
    if (remaining.count() <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(remaining);

    // A flag, not a nested QEventLoop: quitting one costs the event loop a wake-up of its own,
    // and each answer of the interface waits for it.
    bool woken = false;
    bool* outer = std::exchange(innermostWoken_, &woken);
    while (!woken && timer.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    innermostWoken_ = outer;
}

void SteadyClock::wake() {
    if (innermostWoken_ != nullptr)
        *innermostWoken_ = true;
}

} // namespace quentaris
