#include "export/RetryClock.h"

#include <utility>

namespace quentaris {

TimerRetryClock::TimerRetryClock() {
    elapsed_.start();
    timer_.setSingleShot(true);
    timer_.callOnTimeout([this] {
        // The retry may schedule the next one.
        const std::function<void()> retry = std::exchange(retry_, nullptr);
        if (retry)
            retry();
    });
}

RetryClock::Duration TimerRetryClock::now() const {
    return Duration(elapsed_.elapsed());
}

void TimerRetryClock::schedule(Duration delay, std::function<void()> retry) {
    retry_ = std::move(retry);
    timer_.start(delay);
}

void TimerRetryClock::cancel() {
    timer_.stop();
    retry_ = nullptr;
}

bool TimerRetryClock::scheduled() const {
    return timer_.isActive();
}

} // namespace quentaris
