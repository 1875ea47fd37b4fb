#pragma once

#include "link/Clock.h"

#include <functional>
#include <map>

namespace quentaris::sim {

// Time that moves only when somebody waits: a one-second time-out passes in microseconds, and
// callbacks scheduled for a virtual time run in time order as waits pass that time.
// Never sleeps for real.
class VirtualClock final : public Clock {
public:
    Duration now() const override { return now_; }
    // Processes pending events once; unless that woke it, runs the callbacks due up to the
    // deadline (now() set to each one's time) until one of them wakes it; otherwise ends at
    // the deadline. now() never goes back.
    void waitUntil(Duration deadline) override;
    void wake() override { woken_ = true; }

    // Runs `callback` when a wait passes the virtual time `at` (at once in the next wait when
    // `at` is already past). Callbacks for the same time run in the order scheduled.
    void schedule(Duration at, std::function<void()> callback);
    int scheduledCount() const { return static_cast<int>(scheduled_.size()); }

private:
    Duration now_{0};
    bool woken_ = false;
    std::multimap<Duration, std::function<void()>> scheduled_;
};

} // namespace quentaris::sim
