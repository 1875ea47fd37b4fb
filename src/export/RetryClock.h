#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <functional>

namespace quentaris {

// The publisher's time: when it tries the broker again after a failed or lost connection, and how
// long a connection held. The program uses real time; tests step it, so that a back-off of a
// minute takes none.
class RetryClock {
public:
    using Duration = std::chrono::milliseconds;

    virtual ~RetryClock() = default;

    virtual Duration now() const = 0;
    // Calls `retry` once when `delay` has passed, instead of any call still pending.
    virtual void schedule(Duration delay, std::function<void()> retry) = 0;
    virtual void cancel() = 0;
    virtual bool scheduled() const = 0;
};

// Real time; the retry runs from the event loop.
class TimerRetryClock final : public RetryClock {
public:
    TimerRetryClock();

    Duration now() const override;
    void schedule(Duration delay, std::function<void()> retry) override;
    void cancel() override;
    bool scheduled() const override;

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> retry_;
};

} // namespace quentaris
