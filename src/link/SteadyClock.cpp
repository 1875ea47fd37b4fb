#include "link/SteadyClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(remaining);

    QEventLoop* outer = innermost_;
    innermost_ = &loop;
    loop.exec();
    innermost_ = outer;
}

void SteadyClock::wake() {
    if (innermost_ != nullptr)
        innermost_->quit();
}

} // namespace quentaris
