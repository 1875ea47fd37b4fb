#pragma once

#include <chrono>

namespace quentaris {

// Elapsed time and event-driven waiting for the command link. The program uses the steady
// clock; tests use a virtual one, so that a one-second wait takes no real second.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;

    virtual Duration now() const = 0;
    // Processes pending events, then sleeps in an event loop until wake() or the deadline,
    // whichever comes first. Never spins.
    virtual void waitUntil(Duration deadline) = 0;
    // Ends the innermost waitUntil early; called when bytes arrive.
    virtual void wake() = 0;
};

} // namespace quentaris
