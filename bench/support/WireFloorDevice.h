#pragma once

#include "sim/Ds2480b.h"
#include "sim/ForwardingDevice.h"
#include "sim/VirtualClock.h"

#include <chrono>
#include <memory>
#include <optional>

namespace quentaris::bench {

// The in-process DS2480B with every byte timed as the paced simulator times it, for a host that
// writes its next bytes the moment the last answer is through: the time the wire and the bus
// allow (each byte 10 bits at the device's baud rate, the 1-Wire activity it causes, the next
// byte coming in while the previous one is carried out), on top of the host's own waits.
class WireFloorDevice final : public sim::ForwardingDevice {
public:
    explicit WireFloorDevice(sim::VirtualClock& clock)
        : ForwardingDevice(device_), clock_(clock), pacing_(device_.pacing()) {}

    QByteArray receive(const QByteArray& bytes) override {
        const TimePoint arrived = TimePoint{} + clock_.now() + wireAhead_;
        std::optional<TimePoint> lastDue;
        QByteArray answers;
        for (const char byte : bytes) {
            const QByteArray answer = device_.receive(QByteArray(1, byte));
            if (const std::optional<TimePoint> due = pacing_->answerDue(arrived, answer, lastDue))
                lastDue = due;
            answers += answer;
        }
        // The host waits for the last answer; until then its clock stands still in-process.
        if (lastDue)
            wireAhead_ = *lastDue - (TimePoint{} + clock_.now());
        return answers;
    }

    // The floor of everything so far: the host's waits and the wire's time.
    std::chrono::duration<double, std::milli> floor() const { return clock_.now() + wireAhead_; }

private:
    using TimePoint = sim::LinePacing::TimePoint;

    sim::VirtualClock& clock_;
    sim::Ds2480b device_;
    std::unique_ptr<sim::LinePacing> pacing_;
    std::chrono::nanoseconds wireAhead_{0};
};

} // namespace quentaris::bench
