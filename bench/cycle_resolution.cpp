// A measuring cycle over 20 sensors set to 9 bits, against quentaris-sim pacing every
// transaction to its 4800-baud wire time: the cycle's time over its floor, the median of three
// cycles, and how much faster it is than the same cycle at 12 bits. The floor counts the
// transactions and the conversion wait (93.75 ms at 9 bits) of the same cycle on the in-process
// simulator, each transaction at its wire time. The benchmark and its simulator share one core,
// as in cycle_wire_speed, and a bare client's echo shows what the simulator adds on its own.

#include "CheckedCycle.h"
#include "Figures.h"
#include "PtyStation.h"
#include "RecordingListRenderer.h"
#include "SimStation.h"
#include "WireSpeed.h"
#include "history/MeasuringCycle.h"
#include "sensors/SensorSettings.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kSensors = 20;
constexpr int kCycles = 3;

// DS18B20s and DS1822s in turn: a DS18S20 always takes 750 ms.
QStringList sensorIds() {
    constexpr quint8 kFamilies[] = {0x28, 0x22};
    QStringList ids;
    for (int i = 0; i < kSensors; ++i)
        ids.append(sim::romIdText(sim::romCode(kFamilies[i % 2], quint64(i + 1) * 0x9E3779B1u)));
    return ids;
}

// The ids in the table and every sensor at `bits`, their read-backs in the rows.
bool setResolution(Station& station, const QStringList& ids, int bits) {
    for (int row = 0; row < ids.size(); ++row)
        station.table.SLAVE_ROM[row] = ids[row];
    const QList<RowOutcome> outcomes = applyToEverySensor(station, {75, 70, bits});
    if (outcomes.size() != kSensors)
        return false;
    for (const RowOutcome& outcome : outcomes) {
        if (outcome.outcome.result != SettingResult::Done)
            return false;
    }
    return true;
}

// The median time of kCycles paced cycles in milliseconds; nullopt when one did not read all.
std::optional<double> pacedCycleMs(testing::PtyStation& pty) {
    std::vector<double> times;
    for (int i = 0; i < kCycles; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!bench::cycleReadEverySensor(pty.station(), pty.messages(), kSensors))
            return std::nullopt;
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);
    const QStringList ids = sensorIds();
    const QString slaves = ids.join(QLatin1Char(','));

    testing::SimStation inProcess;
    if (const QString problem = sim::addSlaves(inProcess.bus(), slaves); !problem.isEmpty()) {
        std::fprintf(stderr, "cycle_resolution: %s\n", qPrintable(problem));
        return 2;
    }
    if (!setResolution(inProcess.station, ids, 9)) {
        std::fprintf(stderr, "cycle_resolution: the in-process sensors did not take 9 bits\n");
        return 2;
    }
    inProcess.device.clearFrames();
    const auto before = inProcess.clock.now();
    if (!bench::cycleReadEverySensor(inProcess.station, inProcess.messages, kSensors)) {
        std::fprintf(stderr, "cycle_resolution: the in-process cycle did not read every sensor\n");
        return 2;
    }
    const auto transactions = static_cast<double>(inProcess.device.frames().size());
    const double waitsMs =
        std::chrono::duration<double, std::milli>(inProcess.clock.now() - before).count();
    const double floorMs = waitsMs + transactions * bench::kWireTime.count();

    testing::PtyStation pty({QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves});
    if (!pty.serving() || !pty.station().link.openPort()) {
        std::fprintf(stderr, "cycle_resolution: quentaris-sim does not serve\n");
        return 2;
    }
    std::optional<double> twelveBitMs;
    std::optional<double> nineBitMs;
    if (setResolution(pty.station(), ids, 12))
        twelveBitMs = pacedCycleMs(pty);
    if (setResolution(pty.station(), ids, 9))
        nineBitMs = pacedCycleMs(pty);
    if (!twelveBitMs || !nineBitMs) {
        std::fprintf(stderr, "cycle_resolution: a paced cycle did not read every sensor\n");
        return 2;
    }
    pty.station().link.closePort();
    const std::optional<double> bare = bench::bareTransactionTime(pty.portPath());
    if (!bare) {
        std::fprintf(stderr, "cycle_resolution: the bare client got no answer\n");
        return 2;
    }
    std::printf("# %d cycles of %.0f transactions and %.2f ms of conversion wait (floor %.1f ms), "
                "%s: 9 bits %.1f ms, 12 bits %.1f ms a cycle (medians); a bare client's echo: "
                "%.3f x wire\n",
                kCycles, transactions, waitsMs, floorMs,
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core",
                *nineBitMs, *twelveBitMs, *bare / bench::kWireTime.count());
    bench::printReport("cycle at 12 bits over the cycle at 9 bits (20 sensors)",
                       *twelveBitMs / *nineBitMs, "x");
    bench::printReport("time saved a cycle at 9 bits (20 sensors)", *twelveBitMs - *nineBitMs,
                       "ms");
    return bench::printFigure("measuring cycle at 9 bits (20 sensors, median of 3)",
                              *nineBitMs / floorMs, "x floor", 1.02)
               ? 0
               : 1;
}
