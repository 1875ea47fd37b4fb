// "MESSEN einzeln" of the main window (shown offscreen) over 200 simulated sensors, the waits on
// virtual time, the comment files empty as after a first search. The same frames fed straight
// to a fresh device model give the simulator's own time; the rest, per row, is the program's:
// selecting the line, the procedures, and rendering the list after every row. Median of five
// runs; from the second on, the lines carry the scratchpad and temperature of the run before.

#include "DeviceReplay.h"
#include "Figures.h"
#include "SimStation.h"
#include "registry/ConfigFile.h"
#include "sim/RomCode.h"
#include "views/Form_HAUPT.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace quentaris;

namespace {

constexpr int kSensors = 200;
constexpr int kRuns = 5;
constexpr double kBoundMsPerRow = 5.0;

void addSensors(sim::BusInterface& device) {
    for (int i = 0; i < kSensors; ++i)
        device.bus().addSensor(sim::romCode(0x28, quint64(i) + 1), -10.0 + 0.0625 * i);
}

// The first row without a temperature text, or a row measured with a message.
std::optional<int> unmeasuredRow(testing::SimStation& sim) {
    for (int row = 0; row < kSensors; ++row) {
        if (!sim.table().SLAVE_TEMPERATURE[row].endsWith(QStringLiteral("\u00B0C")) ||
            !sim.messages.texts.isEmpty())
            return row;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    MAKE_SLAVES_FOLDER(folder.path());
    testing::SimStation sim;
    addSensors(sim.device);
    Form_HAUPT view(sim.station, folder.path());
    for (int row = 0; row < kSensors; ++row)
        sim.table().SLAVE_ROM[row] = sim::romIdText(sim::romCode(0x28, quint64(row) + 1));
    view.show();
    view.Command_REFRESH_Click();
    QCoreApplication::processEvents();

    std::vector<double> overheadMs;
    std::vector<double> cpuSeconds;
    for (int run = 0; run < kRuns; ++run) {
        SlaveTable::empty(sim.table().SLAVE_TEMPERATURE);
        sim.device.clearFrames();
        const double cpuBefore = bench::processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        view.Command_MESSEN_EINZELN_Click();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds.push_back(bench::processCpuSeconds() - cpuBefore);
        if (const std::optional<int> row = unmeasuredRow(sim)) {
            std::fprintf(stderr, "measure_200: row %d shows \"%s\"\n", *row,
                         qPrintable(sim.table().SLAVE_TEMPERATURE[*row]));
            return 2;
        }

        // The device model alone: the same sensors answer the same frames with the same bytes.
        sim::BusInterface replayed;
        addSensors(replayed);
        const std::optional<double> simulatorSeconds =
            bench::replaySeconds(sim.device.frames(), replayed);
        if (!simulatorSeconds) {
            std::fprintf(stderr, "measure_200: the device model alone left frames unanswered\n");
            return 2;
        }
        overheadMs.push_back((seconds - *simulatorSeconds) * 1000.0 / kSensors);
    }

    // The CPU time shows what a loaded machine adds to the wall time.
    std::printf("# %d runs of %lld transactions, median CPU time of a run %.3f s\n", kRuns,
                static_cast<long long>(sim.device.frames().size()), bench::median(cpuSeconds));
    return bench::printFigure("measurement overhead per row (200 sensors)",
                              bench::median(overheadMs), "ms", kBoundMsPerRow)
               ? 0
               : 1;
}
