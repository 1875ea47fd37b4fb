#include "DeviceReplay.h"

#include <chrono>

namespace quentaris::bench {

std::optional<double> replaySeconds(const QList<sim::Frame>& frames, sim::BusInterface& device) {
    qsizetype answered = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const sim::Frame& frame : frames) {
        const char bytes[] = {'*', static_cast<char>(frame.command),
                              static_cast<char>(frame.parameter)};
        answered += device.receive(QByteArray(bytes, sizeof bytes)).size();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (answered != frames.size())
        return std::nullopt;
    return took.count();
}

} // namespace quentaris::bench
