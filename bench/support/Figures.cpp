#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace quentaris::bench {

namespace {

constexpr const char* kLine = "%-48s %10.3f %-6s %8s%-10.3f %6.3f%s\n";

} // namespace

double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    return (*middle + *std::max_element(values.begin(), middle)) / 2.0;
}

double processCpuSeconds() {
    timespec time{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

bool printFigure(const char* name, double value, const char* unit, double bound) {
    const double ratio = value / bound;
    const bool kept = value <= bound;
    std::printf(kLine, name, value, unit, "<= ", bound, ratio, kept ? "" : "  MISSED");
    std::fflush(stdout);
    return kept;
}

void printReport(const char* name, double value, const char* unit) {
    std::printf("%-48s %10.3f %-6s %8s%-10s %6s\n", name, value, unit, "", "report", "-");
    std::fflush(stdout);
}

} // namespace quentaris::bench
