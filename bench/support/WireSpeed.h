#pragma once

#include <QString>
#include <optional>

namespace quentaris::bench {

// Echo transactions from a bare client (blocking reads, no event loop) on a pseudo-terminal:
// the mean time of one in milliseconds, or nullopt when the line failed. What the simulator
// adds on its own, for comparison with the system's figures.
std::optional<double> bareTransactionTime(const QString& portPath, int transactions = 300);
// The same for 1-Wire resets on the DS2480B simulator (one byte out, one back, after the timing
// byte that a freshly opened DS2480B takes unanswered).
std::optional<double> bareDs2480bResetTime(const QString& portPath, int resets = 300);

// Keeps this process, and the simulator it starts, on the core it runs on now: a wake-up across
// cores can cost milliseconds on a busy virtual machine. The core, or -1 when the system refused.
int stayOnThisCore();

} // namespace quentaris::bench
