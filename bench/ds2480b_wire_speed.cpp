// A ROM search and a measuring cycle over 20 sensors through a DS2480B, at 115200 and at 9600
// baud: quentaris-sim --adapter ds2480b --pace answers each byte at its time on a real line (10
// bits a byte at the device's rate, the 1-Wire resets and slots it causes, the next byte coming
// in while the previous one is carried out).
//
// Each is held against the 1-Wire line's own time, from the datasheet's regular-speed timings:
// the resets and slots the same search or cycle causes, run just before on the in-process
// DS2480B, and for the cycle one conversion at 12 bits. At 9600 baud the floor also holds the
// host line's bytes: the wire model times the in-process run byte by byte for a host that answers
// at once. A bare client (blocking reads, no event loop) then says the same bytes, after the same
// waits, on the same simulator: what any client pays on this machine. The program's ratio over
// the bare client's is its own cost.
//
// For comparison, whole processes on the same paced simulator: quentaris-cli search and measure
// beside digitemp_DS9097U -i and -a, and the search and cycle on the bus interface at 4800 baud.
// The benchmark and its simulators share one core, as in search_wire_speed.

#include "CheckedCycle.h"
#include "CheckedSearch.h"
#include "Figures.h"
#include "HostSession.h"
#include "OneWireTiming.h"
#include "PtyStation.h"
#include "RecordingMessages.h"
#include "SimulatorProcess.h"
#include "SlaveMix.h"
#include "WireFloorDevice.h"
#include "WireSpeed.h"
#include "link/BusCommands.h"
#include "sim/SimulatedPort.h"
#include "sim/SlaveList.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace quentaris;

namespace {

constexpr int kSensors = 20;
constexpr int kRuns = 3;

using Operation = std::function<bool(Station&, testing::RecordingMessages&)>;

bool search(Station& station, testing::RecordingMessages& messages) {
    return bench::searchFindsEverySlave(station, messages, kSensors);
}

bool cycle(Station& station, testing::RecordingMessages& messages) {
    return bench::cycleReadEverySensor(station, messages, kSensors);
}

// Milliseconds that `run` took, or nullopt when it failed.
std::optional<double> timed(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    const bool done = run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return done ? std::optional(took.count()) : std::nullopt;
}

// The in-process DS2480B the floors come from: the wire model times every byte, the recorder
// keeps what the host wrote for the bare client.
struct FloorStation {
    sim::VirtualClock clock;
    bench::WireFloorDevice device{clock};
    bench::HostRecorder recorder{device, clock};
    sim::SimulatedPort port{recorder, clock};
    testing::RecordingMessages messages;
    Station station{port, clock, messages, InterfaceKind::Ds2480b};
};

struct Measured {
    double lineFloor = 0; // the 1-Wire line's own time, ms
    double wireFloor = 0; // the wire model's: the line and the host line's bytes, ms
    std::vector<double> program;
    std::vector<double> bare;

    double programRatio(double floor) const { return bench::median(program) / floor; }
    double bareRatio(double floor) const { return bench::median(bare) / floor; }
};

// One operation run in-process for its floors and what the host wrote, then kRuns times by the
// program and by the bare client in turn on the paced simulator.
std::optional<Measured> measure(FloorStation& floor, testing::PtyStation& paced,
                                const QList<bench::HostWrite>& detection, int conversions,
                                const Operation& operation) {
    sim::OneWireBus& line = floor.device.bus();
    const qint64 resets = line.resetCount();
    const qint64 slots = line.slotCount();
    const auto wireBefore = floor.device.floor();
    if (!operation(floor.station, floor.messages))
        return std::nullopt;
    const QList<bench::HostWrite> session = floor.recorder.take();
    Measured measured;
    measured.lineFloor = (line.resetCount() - resets) * bench::kResetTime.count() +
                         (line.slotCount() - slots) * bench::kSlotTime.count() +
                         conversions * bench::kConversionTime.count();
    measured.wireFloor = (floor.device.floor() - wireBefore).count();

    Station& station = paced.station();
    for (int i = 0; i < kRuns; ++i) {
        const std::optional<double> took =
            timed([&] { return operation(station, paced.messages()); });
        // The bare client's open starts the device afresh; the program finds it again after.
        station.link.closePort();
        const std::optional<double> bare =
            bench::replayMilliseconds(paced.portPath(), detection, session);
        if (!took || !bare || !station.link.SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer))
            return std::nullopt;
        measured.program.push_back(*took);
        measured.bare.push_back(*bare);
    }
    return measured;
}

// The search and the cycle at one rate; false when something failed, after saying what.
bool measureAtRate(qint32 baud, const QStringList& simOptions, const QString& slaves,
                   const QStringList& ids, std::optional<Measured>& searched,
                   std::optional<Measured>& cycled) {
    FloorStation floor;
    if (!sim::addSlaves(floor.device.bus(), slaves).isEmpty())
        return false;
    floor.station.link.setFastestBaudRate(baud);
    testing::PtyStation paced(simOptions, InterfaceKind::Ds2480b);
    paced.station().link.setFastestBaudRate(baud);
    if (!paced.serving() ||
        !paced.station().link.SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer) ||
        !floor.station.link.SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer) ||
        paced.station().link.port().baudRate() != baud)
        return false;
    const QList<bench::HostWrite> detection = floor.recorder.take();

    searched = measure(floor, paced, detection, 0, search);
    // A first cycle each learns the sensors' resolutions, and the conversion wait follows them.
    for (Station* station : {&floor.station, &paced.station()})
        for (int row = 0; row < ids.size(); ++row)
            station->table.SLAVE_ROM[row] = ids[row];
    if (!searched || !cycle(floor.station, floor.messages) ||
        !cycle(paced.station(), paced.messages()))
        return false;
    floor.recorder.take();
    cycled = measure(floor, paced, detection, 1, cycle);
    return cycled.has_value();
}

// Milliseconds a whole process took; nullopt when it failed.
std::optional<double> processMilliseconds(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct WholeProcesses {
    double cliSearch = 0;
    double digitempSearch = 0;
    double cliMeasure = 0;
    double digitempRead = 0;
};

// quentaris-cli and digitemp_DS9097U, each on a simulator of its own started afresh.
std::optional<WholeProcesses> wholeProcesses(const QStringList& simOptions,
                                             const QStringList& ids) {
    const QString digitemp = QStandardPaths::findExecutable(QStringLiteral("digitemp_DS9097U"));
    QTemporaryDir folder;
    if (digitemp.isEmpty() || !folder.isValid())
        return std::nullopt;
    testing::SimulatorProcess simulator(
        folder.path(), 1, simOptions + testing::adapterOption(InterfaceKind::Ds2480b));
    if (!simulator.serving())
        return std::nullopt;
    const QString cli = QStringLiteral(QUENTARIS_CLI_EXECUTABLE);
    const QStringList bus{QStringLiteral("--folder"),    folder.path(),
                          QStringLiteral("--port"),      QStringLiteral("1"),
                          QStringLiteral("--interface"), QStringLiteral("ds2480b")};
    const QString rc = folder.filePath(QStringLiteral("digitemprc"));
    const QString link = folder.filePath(QStringLiteral("ports/COM1"));
    WholeProcesses took;
    for (const auto& [target, program, arguments] :
         {std::tuple{&took.cliSearch, cli, QStringList{QStringLiteral("search")} + bus},
          std::tuple{&took.digitempSearch, digitemp,
                     QStringList{QStringLiteral("-q"), QStringLiteral("-c"), rc,
                                 QStringLiteral("-s"), link, QStringLiteral("-i")}},
          std::tuple{&took.cliMeasure, cli, QStringList{QStringLiteral("measure")} + bus + ids},
          std::tuple{
              &took.digitempRead, digitemp,
              QStringList{QStringLiteral("-q"), QStringLiteral("-c"), rc, QStringLiteral("-a")}}}) {
        const std::optional<double> milliseconds = processMilliseconds(program, arguments);
        if (!milliseconds) {
            std::fprintf(stderr, "ds2480b_wire_speed: %s %s failed\n", qPrintable(program),
                         qPrintable(arguments.join(QLatin1Char(' '))));
            return std::nullopt;
        }
        *target = *milliseconds;
    }
    return took;
}

int fail(const char* what) {
    std::fprintf(stderr, "ds2480b_wire_speed: %s\n", what);
    return 2;
}

QString runs(const std::vector<double>& milliseconds) {
    QStringList texts;
    for (const double value : milliseconds)
        texts.append(QString::number(value, 'f', 0));
    return texts.join(QLatin1Char(' '));
}

// "# search at 115200 baud: program 270 268 271 ms, bare client 265 266 265 ms; floor 262.1 ms:
// program 1.031 x, bare client 1.011 x"
void printContext(const char* what, qint32 baud, const Measured& measured, double floor) {
    std::printf("# %s at %d baud: program %s ms, bare client %s ms; floor %.1f ms: program %.3f "
                "x, bare client %.3f x\n",
                what, baud, qPrintable(runs(measured.program)), qPrintable(runs(measured.bare)),
                floor, measured.programRatio(floor), measured.bareRatio(floor));
}

} // namespace

int main(int argc, char* argv[]) {
    const int core = bench::stayOnThisCore();
    QCoreApplication app(argc, argv);
    const QStringList ids = bench::sensorIds(kSensors);
    const QString slaves = ids.join(QLatin1Char(','));
    const QStringList simOptions{QStringLiteral("--pace"), QStringLiteral("--slaves"), slaves};
    std::printf("# %s\n",
                core >= 0 ? qPrintable(QStringLiteral("on core %1").arg(core)) : "on any core");

    struct AtRate {
        qint32 baud;
        std::optional<Measured> search;
        std::optional<Measured> cycle;
    };
    AtRate rates[] = {{115200, {}, {}}, {9600, {}, {}}};
    for (AtRate& rate : rates) {
        if (!measureAtRate(rate.baud, simOptions, slaves, ids, rate.search, rate.cycle))
            return fail(qPrintable(
                QStringLiteral("the search or the cycle failed at %1 baud").arg(rate.baud)));
    }
    const std::optional<WholeProcesses> whole = wholeProcesses(simOptions, ids);
    if (!whole)
        return fail("quentaris-cli or digitemp_DS9097U (package digitemp) did not run");

    // The bus interface: one search and a second cycle, whose conversion waits as the DS2480B's.
    testing::PtyStation frames(simOptions);
    if (!frames.serving() || !frames.station().link.openPort())
        return fail("quentaris-sim does not serve");
    const std::optional<double> frameSearch =
        timed([&] { return search(frames.station(), frames.messages()); });
    const auto frameCycle = [&] {
        return timed([&] { return cycle(frames.station(), frames.messages()); });
    };
    if (!frameSearch || !frameCycle())
        return fail("the bus interface's search or first cycle failed");
    const std::optional<double> secondFrameCycle = frameCycle();
    if (!secondFrameCycle)
        return fail("the bus interface's second cycle failed");

    bool kept = true;
    for (const AtRate& rate : rates) {
        // At 115200 baud the floor is the 1-Wire line's alone; at 9600 its bytes count too.
        const bool fast = rate.baud == 115200;
        const double searchFloor = fast ? rate.search->lineFloor : rate.search->wireFloor;
        const double cycleFloor = fast ? rate.cycle->lineFloor : rate.cycle->wireFloor;
        printContext("search", rate.baud, *rate.search, searchFloor);
        printContext("cycle", rate.baud, *rate.cycle, cycleFloor);
        const QByteArray at = QByteArray::number(rate.baud);
        kept &= bench::printFigure(("DS2480B search at " + at + " baud, 20 sensors").constData(),
                                   rate.search->programRatio(searchFloor),
                                   fast ? "x line" : "x wire", 1.15);
        kept &= bench::printFigure(("DS2480B search at " + at + " baud, own cost").constData(),
                                   rate.search->programRatio(searchFloor) /
                                       rate.search->bareRatio(searchFloor),
                                   "x bare", 1.01);
        kept &= bench::printFigure(("DS2480B cycle at " + at + " baud, 20 sensors").constData(),
                                   rate.cycle->programRatio(cycleFloor), fast ? "x line" : "x wire",
                                   1.1);
        kept &= bench::printFigure(("DS2480B cycle at " + at + " baud, own cost").constData(),
                                   rate.cycle->programRatio(cycleFloor) /
                                       rate.cycle->bareRatio(cycleFloor),
                                   "x bare", 1.01);
    }

    std::printf("# whole processes on the paced DS2480B: quentaris-cli search %.0f ms, "
                "digitemp_DS9097U -i %.0f ms; quentaris-cli measure %.0f ms, digitemp_DS9097U -a "
                "%.0f ms; the bus interface: search %.0f ms, cycle %.0f ms\n",
                whole->cliSearch, whole->digitempSearch, whole->cliMeasure, whole->digitempRead,
                *frameSearch, *secondFrameCycle);
    const double fastSearch = bench::median(rates[0].search->program);
    const double fastCycle = bench::median(rates[0].cycle->program);
    bench::printReport("digitemp -i over quentaris-cli search",
                       whole->digitempSearch / whole->cliSearch, "x");
    bench::printReport("digitemp -i over the DS2480B search itself",
                       whole->digitempSearch / fastSearch, "x");
    bench::printReport("digitemp -a over quentaris-cli measure",
                       whole->digitempRead / whole->cliMeasure, "x");
    bench::printReport("DS2480B search speed-up over the bus interface", *frameSearch / fastSearch,
                       "x");
    bench::printReport("DS2480B cycle speed-up over the bus interface",
                       *secondFrameCycle / fastCycle, "x");
    return kept ? 0 : 1;
}
