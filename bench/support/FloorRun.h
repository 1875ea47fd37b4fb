#pragma once

#include "PtyStation.h"
#include "RecordingMessages.h"
#include "SimStation.h"

#include <QString>
#include <functional>
#include <optional>

namespace quentaris::bench {

// Work on a bus: true when it gave what it should and had nothing to tell.
using BusWork = std::function<bool(Station& station, testing::RecordingMessages& messages)>;

// One run of `work` against its floor. First on the in-process simulator, which counts the
// transactions and the waits the work makes on its own (virtual time): each transaction at its
// wire time plus the waits is the floor. Then on the paced pseudo-terminal, timed. Then a bare
// client (blocking reads, no event loop) takes the line and shows what the simulator and the
// machine add on their own at that time.
struct FloorRun {
    double transactions = 0;
    double floorMs = 0;
    double overFloor = 0;    // the paced run's time over the floor
    double bareOverWire = 0; // the bare client's transaction over the wire time
};

// Nullopt, with `error` set, when a run failed.
std::optional<FloorRun> runAgainstFloor(testing::SimStation& inProcess, testing::PtyStation& pty,
                                        const BusWork& work, QString& error);

} // namespace quentaris::bench
