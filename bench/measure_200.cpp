// "MESSEN einzeln" of the main window (shown offscreen) over 200 simulated sensors, the waits on
// virtual time, the comment files empty as after a first search. The same frames fed straight
// to a fresh device model give the simulator's own time; the rest, per row, is the program's:
// selecting the line, the procedures, and rendering the list after every row.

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
constexpr double kBoundMsPerRow = 5.0;

void addSensors(sim::BusInterface& device) {
    for (int i = 0; i < kSensors; ++i)
        device.bus().addSensor(sim::romCode(0x28, quint64(i) + 1), -10.0 + 0.0625 * i);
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

    const double cpuBefore = bench::processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    view.Command_MESSEN_EINZELN_Click();
    const double measuringSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double measuringCpuSeconds = bench::processCpuSeconds() - cpuBefore;
    for (int row = 0; row < kSensors; ++row) {
        const QString& temperature = sim.table().SLAVE_TEMPERATURE[row];
        if (!temperature.endsWith(QStringLiteral("\u00B0C")) || !sim.messages.texts.isEmpty()) {
            std::fprintf(stderr, "measure_200: row %d shows \"%s\"\n", row,
                         qPrintable(temperature));
            return 2;
        }
    }

    // The device model alone: the same sensors answer the same frames with the same bytes.
    sim::BusInterface replayed;
    addSensors(replayed);
    const QList<sim::Frame>& frames = sim.device.frames();
    const std::optional<double> simulatorSeconds = bench::replaySeconds(frames, replayed);
    if (!simulatorSeconds) {
        std::fprintf(stderr, "measure_200: the device model alone left frames unanswered\n");
        return 2;
    }

    // The CPU time shows what a loaded machine adds to the wall time.
    std::printf("# %lld transactions: measuring %.3f s (CPU %.3f s), device model alone %.3f s\n",
                static_cast<long long>(frames.size()), measuringSeconds, measuringCpuSeconds,
                *simulatorSeconds);
    return bench::printFigure("measurement overhead per row (200 sensors)",
                              (measuringSeconds - *simulatorSeconds) * 1000.0 / kSensors, "ms",
                              kBoundMsPerRow)
               ? 0
               : 1;
}
