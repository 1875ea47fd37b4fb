#include "FloorRun.h"

#include "Figures.h"
#include "WireSpeed.h"

#include <chrono>

namespace quentaris::bench {

std::optional<FloorRun> runAgainstFloor(testing::SimStation& inProcess, testing::PtyStation& pty,
                                        const BusWork& work, QString& error) {
    FloorRun run;
    const auto framesBefore = inProcess.device.frames().size();
    const qint64 elapsedBefore = inProcess.elapsedMs();
    if (!work(inProcess.station, inProcess.messages)) {
        error = QStringLiteral("the in-process run failed");
        return std::nullopt;
    }
    run.transactions = static_cast<double>(inProcess.device.frames().size() - framesBefore);
    const double waitsMs = static_cast<double>(inProcess.elapsedMs() - elapsedBefore);
    run.floorMs = waitsMs + run.transactions * kWireTime.count();

    if (!pty.station().link.openPort()) {
        error = QStringLiteral("the port does not open again");
        return std::nullopt;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool done = work(pty.station(), pty.messages());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    pty.station().link.closePort();
    if (!done) {
        error = QStringLiteral("a paced run failed");
        return std::nullopt;
    }
    run.overFloor = took.count() / run.floorMs;
    const std::optional<double> bare = bareTransactionTime(pty.portPath());
    if (!bare) {
        error = QStringLiteral("the bare client got no answer");
        return std::nullopt;
    }
    run.bareOverWire = *bare / kWireTime.count();
    return run;
}

} // namespace quentaris::bench
