// The cost of checking a reading: the CRC8 of a scratchpad's nine bytes, and the whole check
// of a scratchpad text as the measuring loop makes it (bytes from the text, CRC, power-on
// value), each per scratchpad, the median of several runs. Both are CPU work beside a bus that
// takes 8.33 ms per transaction and 19 transactions per scratchpad read.

#include "Figures.h"
#include "rom/Crc8.h"
#include "sensors/ScratchpadCheck.h"

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kRuns = 7;
constexpr int kChecksPerRun = 200000;
// The CRC far below a microsecond; the whole text check within 1 % of one transaction.
constexpr double kCrcBoundNs = 1000.0;
constexpr double kTextCheckBoundNs =
    std::chrono::duration<double, std::nano>(bench::kWireTime).count() / 100.0;

template <typename Check> double nanosecondsPerCheck(Check check) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kChecksPerRun; ++i)
            check(i);
        const std::chrono::duration<double, std::nano> spent =
            std::chrono::steady_clock::now() - start;
        runs.push_back(spent.count() / kChecksPerRun);
    }
    return bench::median(runs);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A DS18B20's power-on scratchpad, byte 0 first; the loop varies byte 0 so that no run is
    // folded into a constant.
    std::array<quint8, 9> bytes{0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10, 0x1C};
    volatile quint8 crcSink = 0;
    const double crcNs = nanosecondsPerCheck([&](int i) {
        bytes[0] = quint8(i);
        crcSink = crc8(bytes);
    });

    const QString romId = QStringLiteral("B90000057466DC28");
    const QString scratchpads[] = {QStringLiteral("1C100CFF7F464B0550"),
                                   QStringLiteral("25100FFF7F464B0191"),
                                   QStringLiteral("25100FFF7F464B0193")};
    volatile int outcomeSink = 0;
    const double textNs = nanosecondsPerCheck([&](int i) {
        outcomeSink = int(readingOutcome(romId, scratchpads[i % 3]).value_or(ReadingOutcome{}));
    });

    std::printf("# %d runs of %d checks, median per scratchpad\n", kRuns, kChecksPerRun);
    bool kept = bench::printFigure("CRC8 of a scratchpad (9 bytes)", crcNs, "ns", kCrcBoundNs);
    kept &= bench::printFigure("check of a scratchpad text", textNs, "ns", kTextCheckBoundNs);
    return kept ? 0 : 1;
}
