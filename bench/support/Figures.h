#pragma once

#include "link/CommandLink.h"

#include <chrono>
#include <vector>

namespace quentaris::bench {

// One transaction on the wire at 4800 baud, in milliseconds.
inline constexpr std::chrono::duration<double, std::milli> kWireTime{CommandLink::kWireTime};

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// CPU time the whole process has used so far, all threads, in seconds.
double processCpuSeconds();

// Prints "name  value unit  <= bound  ratio" with ratio = value / bound, marked when the
// value misses its bound. True when it keeps it.
bool printFigure(const char* name, double value, const char* unit, double bound);

// Prints a figure that has no bound: "name  value unit  report  -".
void printReport(const char* name, double value, const char* unit);

} // namespace quentaris::bench
