#pragma once

#include "HostSession.h"

#include <QString>
#include <optional>

namespace quentaris::bench {

// Echo transactions from a bare client (blocking reads, no event loop) on a pseudo-terminal:
// the mean time of one in milliseconds, or nullopt when the line failed. What the simulator
// adds on its own, for comparison with the system's figures.
std::optional<double> bareTransactionTime(const QString& portPath, int transactions = 300);
// A bare client says on the pseudo-terminal at `portPath` what a host said: it opens it, which
// starts the simulated device afresh, writes `preamble` (the device's detection) and then
// `session`, each write after the host's own wait and followed by reading every answer. The
// milliseconds the session took; nullopt when an answer did not come within a second.
std::optional<double> replayMilliseconds(const QString& portPath, const QList<HostWrite>& preamble,
                                         const QList<HostWrite>& session);

// A wire-speed figure held against this machine: the program's ratio to its floor over the bare
// client's ratio to the wire, both measured in the same run, is the program's own cost beyond what
// any client pays here. Prints both ratios and bounds their quotient; true when it keeps the bound.
inline constexpr double kOverBareClientBound = 1.01;
bool printOverBareClient(const char* name, double programRatio, const char* programUnit,
                         double bareRatio);

// Keeps this process, and the simulator it starts, on the core it runs on now: a wake-up across
// cores can cost milliseconds on a busy virtual machine. The core, or -1 when the system refused.
int stayOnThisCore();

} // namespace quentaris::bench
