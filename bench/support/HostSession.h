#pragma once

#include "sim/ForwardingDevice.h"
#include "sim/VirtualClock.h"

#include <QByteArray>
#include <QList>
#include <chrono>
#include <utility>

namespace quentaris::bench {

// One write of a host to its device: the bytes, how many the device answered, and how long the
// host waited on its own clock before it (a conversion, a calibration).
struct HostWrite {
    QByteArray bytes;
    qsizetype answers = 0;
    std::chrono::nanoseconds waitedBefore{0};
};

// What a host says to the device this stands in front of, in-process, write by write, so that a
// bare client can say the same on a real line (replayMilliseconds).
class HostRecorder final : public sim::ForwardingDevice {
public:
    HostRecorder(sim::SerialDevice& inner, const sim::VirtualClock& clock)
        : ForwardingDevice(inner), clock_(clock), lastWrite_(clock.now()) {}

    QByteArray receive(const QByteArray& bytes) override {
        const QByteArray answers = ForwardingDevice::receive(bytes);
        writes_.append({bytes, answers.size(), clock_.now() - lastWrite_});
        lastWrite_ = clock_.now();
        return answers;
    }

    // The writes since the last take.
    QList<HostWrite> take() { return std::exchange(writes_, {}); }

private:
    const sim::VirtualClock& clock_;
    std::chrono::nanoseconds lastWrite_;
    QList<HostWrite> writes_;
};

} // namespace quentaris::bench
