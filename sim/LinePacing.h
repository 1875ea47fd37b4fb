#pragma once

#include <QByteArray>
#include <chrono>
#include <optional>

namespace quentaris::sim {

// When a device's answers have crossed a real serial line: the bytes to the device, its work on
// the bus and the answer bytes back each take their wire time.
class LinePacing {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~LinePacing() = default;

    // Called for every byte from the host, in order: it came in at `arrived` and the device
    // answered it with `answer`, which may be empty. Gives when the answer is through, never
    // before `lineBusyUntil` (earlier answers still on their way); nullopt without an answer.
    virtual std::optional<TimePoint> answerDue(TimePoint arrived, const QByteArray& answer,
                                               std::optional<TimePoint> lineBusyUntil) = 0;
};

} // namespace quentaris::sim
