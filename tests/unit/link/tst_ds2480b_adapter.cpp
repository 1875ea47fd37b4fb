/*
 * Runs the same operations on a simulated DS2480B station and on the reference bus interface
 * station and compares what each produces: bus check results and messages, search results and
 * logs, answers to byte runs, measured temperatures and sensor settings. Other tests fix details
 * that only the DS2480B has: host writes per operation, switching between data mode and command
 * mode, the strong pull-up, baud rate selection, detection after a master reset, and
 * findInterface. Templated helpers build a fresh bench of a given type, run one procedure and
 * return a plain outcome struct, so both kinds of bench can be compared field by field. Counting
 * and GarbledSearch wrap a simulated device through ForwardingDevice, one to count host writes and
 * the other to alter one answer.
 */
#include "RecordingListRenderer.h"
#include "RecordingSearchDisplay.h"
#include "RomCodeTexts.h"
#include "SimStation.h"
#include "history/MeasuringCycle.h"
#include "link/BusCheck.h"
#include "link/BusCommands.h"
#include "link/Ds2480bCommands.h"
#include "rom/OneWireCommands.h"
#include "rom/RomSearch.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/SensorSettings.h"
#include "sensors/TemperatureText.h"
#include "sim/ForwardingDevice.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"
#include "sim/TemperatureSensor.h"

#include <QTest>
#include <algorithm>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;

namespace {

// One operation and the bytes the device took for it.
struct Step {
    // Command letter and parameter for SEND_COMMAND; bytes is the device's transaction count for
    // this step; dataModeAfter is the device's mode once the step is done.
    quint8 command = 0;
    quint8 parameter = 0;
    int bytes = 0;
    bool dataModeAfter = false;
};
using Steps = QList<Step>;
// Operations by letter and parameter.
using Operations = QList<std::pair<quint8, quint8>>;
using Codes = QList<sim::RomCode>;
using Temperatures = QMap<QString, std::optional<double>>;

// Selects between calling CONVERT_ONE and READ_SCRATCHPAD per sensor and running a whole measuring
// cycle.
enum class Procedure { ConvertOneAndRead, MeasuringCycle };

} // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Operations)
Q_DECLARE_METATYPE(ByteRun)
Q_DECLARE_METATYPE(Codes)
Q_DECLARE_METATYPE(Procedure)

namespace {

// The ID text for a family and serial, in the form the station's table and results use as keys.
QString idOf(quint8 family, quint64 serial) {
    return sim::romIdText(sim::romCode(family, serial));
}

// The answer to one operation and the bytes the device took for it.
struct Sent {
    LinkAnswer answer;
    int bytes;
};

// Counts the device's transactions before and after one SEND_COMMAND. A result of 0 means nothing
// reached the device.
Sent sendCounted(Ds2480bSimStation& bench, quint8 command, quint8 parameter = 0) {
    const int before = bench.device.transactions();
    const LinkAnswer answer = bench.link().SEND_COMMAND(command, parameter);
    return {answer, bench.device.transactions() - before};
}

struct CheckOutcome {
    BusCheckResult result;
    QStringList messages;
    QString settings;
};

// Builds a fresh bench of either type, with an optional sensor at 21 degrees and an optional
// fault, runs checkBus and records the result, the messages and the port settings afterwards.
template <typename Bench> CheckOutcome checkOn(bool slave, std::optional<DeviceFault> fault) {
    Bench bench;
    if (slave)
        bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    if (fault)
        bench.device.setFault(*fault, true);
    const BusCheckResult result = checkBus(bench.link(), bench.messages);
    return {result, bench.messages.texts, bench.port.settings()};
}

// What the search view shows and the user is told, pass by pass.
struct SearchOutcome {
    QStringList found;
    QStringList logsAtFound;
    QStringList romIdsShown;
    QString lastLog;
    QStringList messages;
    qint64 slaveCount = 0;
};

// Puts ROM-only slaves on the bus and damages the check byte of the listed codes by their ID text.
// It then runs SEARCH_ROM with recording display and renderer and returns what they recorded, plus
// the table's SLAVE_COUNT.
template <typename Bench> SearchOutcome searchOn(const Codes& slaves, const Codes& damaged) {
    Bench bench;
    for (const sim::RomCode& code : slaves)
        bench.bus().addRomOnly(code);
    for (const sim::RomCode& code : damaged)
        sim::damageRomCrc(bench.bus(), sim::romIdText(code));
    RecordingSearchDisplay display;
    RecordingListRenderer renderer(bench.table());
    SEARCH_ROM(bench.station, display, renderer, false);
    return {display.found, display.logsAtFound,  display.romIdsShown,
            display.log,   bench.messages.texts, bench.table().SLAVE_COUNT};
}

// Whether every text of `part` stands in `whole`, in the same order.
bool inOrderWithin(const QStringList& part, const QStringList& whole) {
    // Checks that part is a subsequence of whole. Each search starts just after the previous
    // match, so order counts and repeated texts need repeated matches. For example, {a, c} lies
    // within {a, b, c}, but {c, a} does not. An empty part is always within.
    auto next = whole.cbegin();
    for (const QString& text : part) {
        next = std::find(next, whole.cend(), text);
        if (next == whole.cend())
            return false;
        ++next;
    }
    return true;
}

// `count` codes of four families with serial numbers spread over all their bits.
Codes spreadCodes(int count) {
    // Families take turns by i % 4, so i = 0 gives 0x28 and i = 5 gives 0x10. Each serial is (i +
    // 1) times one fixed constant, which makes the codes differ across many bits.
    const quint8 families[] = {0x28, 0x10, 0x22, 0x01};
    Codes codes;
    for (int i = 0; i < count; ++i)
        codes.append(sim::romCode(families[i % 4], quint64(i + 1) * 0x9E3779B97F4Aull));
    return codes;
}

// A device that counts the writes of the host that reach it: one per exchange.
template <typename Device> class Counting final : public sim::ForwardingDevice {
public:
    Counting() : ForwardingDevice(device_) {}
    // Counts each host write before forwarding it unchanged, so writes counts the exchanges that
    // reach the device.
    QByteArray receive(const QByteArray& bytes) override {
        ++writes;
        return ForwardingDevice::receive(bytes);
    }
    Device& device() { return device_; }

    int writes = 0;

private:
    Device device_;
};
using CountingBench = BasicSimStation<Counting<sim::Ds2480b>, InterfaceKind::Ds2480b>;
using CountingReference = BasicSimStation<Counting<sim::BusInterface>, InterfaceKind::BusInterface>;

// A DS2480B whose answer to the search accelerator's exchange, once, has one byte changed.
class GarbledSearch final : public sim::ForwardingDevice {
public:
    GarbledSearch() : ForwardingDevice(device_) {}
    // Forwards the write. If the write contains the accelerator-on code and index lies inside the
    // answer, the byte at index is XORed with flip. index then moves to the answer's end, so a
    // later answer no longer than this one is left unchanged. A flip of 0 changes nothing.
    QByteArray receive(const QByteArray& bytes) override {
        QByteArray answers = ForwardingDevice::receive(bytes);
        if (bytes.contains(char(ds2480b::kSearchAcceleratorOn)) && index < answers.size()) {
            answers[index] = char(answers[index] ^ flip);
            index = answers.size();
        }
        return answers;
    }

    // Set by the test before the walk: the answer byte to change and the bits to invert.
    qsizetype index = 0;
    quint8 flip = 0;

private:
    sim::Ds2480b device_;
};

struct RunOutcome {
    // answers holds one byte per operation of the run. writes counts only the run's exchanges.
    // scratchpad is the sensor's nine bytes afterwards.
    LinkBytes answers;
    int writes;
    bool pullUpHeld;
    std::array<quint8, 9> scratchpad;
};

template <typename Bench>
RunOutcome runOn(const Operations& before, const ByteRun& run, const sim::RomCode& sensor) {
    Bench bench;
    sim::TemperatureSensor& slave = bench.bus().addSensor(sensor, 21.0);
    for (const auto& [command, parameter] : before) {
        if (!bench.link().SEND_COMMAND(command, parameter).ok())
            return {LinkBytes::failed(LinkError::Unexpected), 0, false, {}};
    }
    const int writes = bench.device.writes;
    const LinkBytes answers = bench.link().exchangeBytes(run);
    bool held = false;
    if constexpr (std::is_same_v<Bench, CountingBench>)
        held = bench.device.device().pullUpHeld();
    return {answers, bench.device.writes - writes, held, slave.scratchpad()};
}

// One write operation per byte, in the order given.
ByteRun writes(const QList<quint8>& bytes) {
    ByteRun run;
    for (const quint8 byte : bytes)
        run.append(ByteOperation::write(byte));
    return run;
}

struct EchoOutcome {
    LinkAnswer answer;
    bool answering;
};

// The link kind is set on its own, apart from the bench's device, so a link can be paired with the
// wrong device. Reports the echo answer and answering() afterwards.
template <typename Bench> EchoOutcome echoOn(InterfaceKind linkKind, bool silent) {
    Bench bench;
    bench.device.setFault(DeviceFault::Silent, silent);
    bench.link().setKind(linkKind);
    const LinkAnswer answer = bench.link().SEND_COMMAND(bus::kEcho, 0);
    return {answer, bench.link().answering()};
}

struct FindOutcome {
    std::optional<InterfaceKind> found;
    InterfaceKind linkKind;
    QString settings;
    bool presenceAfter;
};

// Opens the port under the given link kind before findInterface runs. It then records the settings
// and link kind, and sends a reset to show whether the link works at once.
template <typename Bench> FindOutcome findOn(InterfaceKind linkKind, bool silent) {
    Bench bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    bench.device.setFault(DeviceFault::Silent, silent);
    bench.link().setKind(linkKind);
    bench.link().openPort();
    const std::optional<InterfaceKind> found = findInterface(bench.link());
    const QString settings = bench.port.settings();
    const bool presence = bench.link().SEND_COMMAND(bus::kResetPresence, 0).is(bus::kPresence);
    return {found, bench.link().kind(), settings, presence};
}

} // namespace

class TestDs2480bAdapter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void busCheckTellsAsOnTheBusInterface_data();
    void busCheckTellsAsOnTheBusInterface();
    void searchLogsAsOnTheBusInterface_data();
    void searchLogsAsOnTheBusInterface();
    void searchTakesOneExchangePerSlave();
    void aWrongAnswerToTheSearchExchangeEndsTheWalk_data();
    void aWrongAnswerToTheSearchExchangeEndsTheWalk();
    void byteRunsAnswerAsSingleOperations_data();
    void byteRunsAnswerAsSingleOperations();
    void byteRunFailsWithoutMadeUpBytes_data();
    void byteRunFailsWithoutMadeUpBytes();
    void lineRunsAtTheFastestRateItCarries_data();
    void lineRunsAtTheFastestRateItCarries();
    void measuringGivesTheTemperatures_data();
    void measuringGivesTheTemperatures();
    void dataModeSwitchesOnlyWhenNeeded_data();
    void dataModeSwitchesOnlyWhenNeeded();
    void settingsWithModeSwitchBytesReachTheSensor_data();
    void settingsWithModeSwitchBytesReachTheSensor();
    void writeFailsWhenItsEchoDiffers_data();
    void writeFailsWhenItsEchoDiffers();
    void strongPullUpHeldUntilTheNextOperation_data();
    void strongPullUpHeldUntilTheNextOperation();
    void pullLowIsRefusedWithoutTraffic_data();
    void pullLowIsRefusedWithoutTraffic();
    void resetAndLineTest_data();
    void resetAndLineTest();
    void lostDeviceStateIsDetectedAfresh_data();
    void lostDeviceStateIsDetectedAfresh();
    void wrongDetectionAnswerIsNoEcho_data();
    void wrongDetectionAnswerIsNoEcho();
    void findInterfaceLeavesTheLinkOnTheKindFound_data();
    void findInterfaceLeavesTheLinkOnTheKindFound();
};

void TestDs2480bAdapter::busCheckTellsAsOnTheBusInterface_data() {
    QTest::addColumn<bool>("slave");
    QTest::addColumn<std::optional<DeviceFault>>("fault");
    QTest::addColumn<BusCheckResult>("result");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("settings");

    // Every detected DS2480B row ends at 115200.
    QTest::newRow("ready") << true << std::optional<DeviceFault>() << BusCheckResult::Ready << ""
                           << "115200,n,8,1";
    QTest::newRow("line shorted") << true << std::optional(DeviceFault::Shorted)
                                  << BusCheckResult::Shorted << "Kurzschluss gegen GND ?"
                                  << "115200,n,8,1";
    QTest::newRow("no presence pulse") << true << std::optional(DeviceFault::NoPresence)
                                       << BusCheckResult::NoPresence << "SLAVE antwortet nicht !"
                                       << "115200,n,8,1";
    QTest::newRow("no slave on the bus") << false << std::optional<DeviceFault>()
                                         << BusCheckResult::NoPresence << "SLAVE antwortet nicht !"
                                         << "115200,n,8,1";
    // Never detected, it stays where every detection starts.
    QTest::newRow("interface silent")
        << true << std::optional(DeviceFault::Silent) << BusCheckResult::InterfaceSilent
        << "INTERFACE antwortet nicht !"
        << "9600,n,8,1";
}

void TestDs2480bAdapter::busCheckTellsAsOnTheBusInterface() {
    QFETCH(bool, slave);
    QFETCH(std::optional<DeviceFault>, fault);
    QFETCH(BusCheckResult, result);
    QFETCH(QString, message);
    QFETCH(QString, settings);

    // The same setup runs on both benches. The DS2480B must match the expected row and the
    // reference as well.
    const CheckOutcome ds2480b = checkOn<Ds2480bSimStation>(slave, fault);
    const CheckOutcome reference = checkOn<SimStation>(slave, fault);

    QCOMPARE(ds2480b.result, result);
    QCOMPARE(ds2480b.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(reference.result, ds2480b.result);
    QCOMPARE(reference.messages, ds2480b.messages);
    QCOMPARE(ds2480b.settings, settings);
}

void TestDs2480bAdapter::searchLogsAsOnTheBusInterface_data() {
    QTest::addColumn<Codes>("slaves");
    QTest::addColumn<Codes>("damaged"); // presented with a wrong check byte
    QTest::addColumn<Codes>("order");

    const sim::RomCode rom1 = codeFromBusBits("00110101");
    const sim::RomCode rom2 = codeFromBusBits("10101010");
    const sim::RomCode rom3 = codeFromBusBits("11110101");
    const sim::RomCode rom4 = codeFromBusBits("00010001");
    // The expected order comes from the rows. An empty order column means the result is compared
    // only with the reference.
    QTest::newRow("reference order of four codes")
        << Codes{rom1, rom2, rom3, rom4} << Codes{} << Codes{rom4, rom1, rom2, rom3};
    // Apart only at the last bit: the walk's deepest branch, which the accelerator's flags cannot
    // tell from nobody answering.
    sim::RomCode lastBitSet = sim::romCode(0x28, 0x42);
    // Sets the top bit of byte 7, which is bit 7 * 8 + 7 = 63. The code with that bit clear is
    // expected first.
    lastBitSet[7] |= 0x80;
    sim::RomCode lastBitClear = lastBitSet;
    lastBitClear[7] &= 0x7F;
    QTest::newRow("differing only at bit 63")
        << Codes{lastBitSet, lastBitClear} << Codes{} << Codes{lastBitClear, lastBitSet};
    const sim::RomCode allOnes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The all-zero code is expected before the all-ones code.
    QTest::newRow("all-one and all-zero codes")
        << Codes{allOnes, sim::RomCode{}} << Codes{} << Codes{sim::RomCode{}, allOnes};
    // Their order is the bus interface's.
    for (const int count : {1, 2, 20, 1001})
        QTest::addRow("%d slaves", count) << spreadCodes(count) << Codes{} << Codes{};
    const Codes five = spreadCodes(5);
    // The second and fifth of five codes get a wrong check byte; all five must still be found.
    QTest::newRow("damaged codes") << five << Codes{five[1], five[4]} << Codes{};
}

void TestDs2480bAdapter::searchLogsAsOnTheBusInterface() {
    QFETCH(Codes, slaves);
    QFETCH(Codes, damaged);
    QFETCH(Codes, order);

    const SearchOutcome ds2480b = searchOn<Ds2480bSimStation>(slaves, damaged);
    const SearchOutcome reference = searchOn<SimStation>(slaves, damaged);

    QCOMPARE(ds2480b.messages, QStringList());
    // The count and the found list must both equal the number of slaves, damaged codes included.
    QCOMPARE(ds2480b.slaveCount, slaves.size());
    QCOMPARE(ds2480b.found.size(), slaves.size());
    if (!order.isEmpty())
        QCOMPARE(ds2480b.found, idTexts(order));
    QCOMPARE(ds2480b.found, reference.found);
    QCOMPARE(ds2480b.logsAtFound, reference.logsAtFound);
    // The window paints only between passes: an accelerated pass shows its code once, as the
    // bus interface's walk shows it after its 64th bit; a pass walked slot by slot shows each bit.
    QStringList shownAtPassEnds;
    // The reference shows one entry per bit, so indices 63, 127 and so on are the codes at the end
    // of each pass. With 2 slaves, for example, it has 128 entries and indices 63 and 127 are
    // picked. These entries must appear in the DS2480B's list in the same order, and everything
    // the DS2480B shows must also appear in the reference's list.
    for (qsizetype last = 63; last < reference.romIdsShown.size(); last += 64)
        shownAtPassEnds.append(reference.romIdsShown[last]);
    QVERIFY(inOrderWithin(shownAtPassEnds, ds2480b.romIdsShown));
    QVERIFY(inOrderWithin(ds2480b.romIdsShown, reference.romIdsShown));
    QCOMPARE(ds2480b.lastLog, reference.lastLog);
    QCOMPARE(ds2480b.messages, reference.messages);
}

void TestDs2480bAdapter::searchTakesOneExchangePerSlave() {
    CountingBench bench;
    const Codes slaves = spreadCodes(20);
    for (const sim::RomCode& code : slaves)
        bench.bus().addRomOnly(code);
    // The echo first detects the DS2480B, so the detection's writes are counted before before and
    // left out of the count.
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer));
    const int before = bench.device.writes;
    RecordingSearchDisplay display;
    RecordingListRenderer renderer(bench.table());

    SEARCH_ROM(bench.station, display, renderer, false);

    QCOMPARE(display.found.size(), slaves.size());
    // Reset, search command and the accelerator's 16 bytes per slave: no bus check, no single
    // bits.
    QCOMPARE(bench.device.writes - before, slaves.size());
    QVERIFY(bench.messages.texts.isEmpty());
}
void TestDs2480bAdapter::aWrongAnswerToTheSearchExchangeEndsTheWalk_data() {
    QTest::addColumn<quint8>("command");
    QTest::addColumn<int>("index"); // of the answer byte changed: the reset's, then the echo
    QTest::addColumn<quint8>("flip");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("foundAfter");

    const QString id = idOf(0x28, 1);
    const QString noInterface = "INTERFACE antwortet nicht !";
    const QString notOnTheBus = "Byte nicht auf dem Bus: Kollision oder Kurzschluss ?";
    // Presence bits as they are: only the response's code tells it is no reset's.
    QTest::newRow("no reset's response")
        << onewire::kSearchRom << 0 << quint8(0x80) << noInterface << QStringList{id};
    QTest::newRow("SEARCH ROM's echo, lowest bit")
        << onewire::kSearchRom << 1 << quint8(0x01) << notOnTheBus << QStringList{id};
    QTest::newRow("SEARCH ROM's echo, highest bit")
        << onewire::kSearchRom << 1 << quint8(0x80) << notOnTheBus << QStringList{id};
    // Nobody in alarm: the walk after it ends complete with nothing found.
    QTest::newRow("ALARM SEARCH's echo")
        << onewire::kAlarmSearch << 1 << quint8(0x10) << notOnTheBus << QStringList{};
}

void TestDs2480bAdapter::aWrongAnswerToTheSearchExchangeEndsTheWalk() {
    QFETCH(quint8, command);
    QFETCH(int, index);
    QFETCH(quint8, flip);
    QFETCH(QString, message);
    QFETCH(QStringList, foundAfter);
    // A bench whose DS2480B has one search answer changed.
    BasicSimStation<GarbledSearch, InterfaceKind::Ds2480b> bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    bench.device.index = index;
    bench.device.flip = flip;
    RecordingSearchDisplay display;
    QStringList found;
    const auto collect = [&](const QString& romId) { found << romId; };

    // The first walk aborts without finding anything and leaves exactly one message. The second
    // walk must complete and add no message.
    QCOMPARE(walkSearch(bench.station, display, command, collect), SearchWalkEnd::Aborted);
    QCOMPARE(found, QStringList());
    QCOMPARE(bench.messages.texts, QStringList{message});

    // The line is in step again for the next walk.
    QCOMPARE(walkSearch(bench.station, display, command, collect), SearchWalkEnd::Complete);
    QCOMPARE(found, foundAfter);
    QCOMPARE(bench.messages.texts, QStringList{message});
}

void TestDs2480bAdapter::byteRunsAnswerAsSingleOperations_data() {
    using namespace bus;
    QTest::addColumn<Operations>("before");
    QTest::addColumn<ByteRun>("run");
    QTest::addColumn<int>("exchanges"); // on the DS2480B
    QTest::addColumn<bool>("pullUpHeld");

    // 44h and 48h in the code: no CONVERT T or COPY SCRATCHPAD there, and no pull-up.
    const sim::RomCode code = sim::romCode(0x28, 0x4844);
    // exchanges is 1 when the whole run goes in a single write, and 2 for CONVERT T, whose slots
    // and pull-up need a second write.
    QTest::newRow("MATCH ROM and its code")
        << Operations{{kResetPresence, 0}}
        << writes({onewire::kMatchRom, code[0], code[1], code[2], code[3], code[4], code[5],
                   code[6], code[7]})
        << 1 << false;
    QTest::newRow("READ SCRATCHPAD and nine reads")
        << Operations{{kResetPresence, 0}, {kWriteByte, onewire::kSkipRom}}
        << writes({onewire::kReadScratchpad}) + ByteRun(9, ByteOperation::read()) << 1 << false;
    QTest::newRow("WRITE SCRATCHPAD with the mode switches' codes")
        << Operations{{kResetPresence, 0}, {kWriteByte, onewire::kSkipRom}}
        << writes({onewire::kWriteScratchpad, ds2480b::kCommandMode, ds2480b::kDataMode, 0x7F}) << 1
        << false;
    QTest::newRow("CONVERT T at the end: its slots and the pull-up")
        << Operations{{kResetPresence, 0}} << writes({onewire::kSkipRom, onewire::kConvertT}) << 2
        << true;
}

void TestDs2480bAdapter::byteRunsAnswerAsSingleOperations() {
    QFETCH(Operations, before);
    QFETCH(ByteRun, run);
    QFETCH(int, exchanges);
    QFETCH(bool, pullUpHeld);
    const sim::RomCode sensor = sim::romCode(0x28, 0x4844);

    // Both benches run the same run on the same sensor. Their answers must be equal, one per
    // operation, and the sensor's scratchpad must end up the same.
    const RunOutcome ds2480b = runOn<CountingBench>(before, run, sensor);
    const RunOutcome reference = runOn<CountingReference>(before, run, sensor);

    QVERIFY(ds2480b.answers.ok());
    QVERIFY(reference.answers.ok());
    QCOMPARE(ds2480b.answers.value(), reference.answers.value());
    QCOMPARE(ds2480b.answers.value().size(), run.size());
    QCOMPARE(ds2480b.writes, exchanges);
    // The bus interface: one frame each, as before.
    QCOMPARE(reference.writes, run.size());
    QCOMPARE(ds2480b.pullUpHeld, pullUpHeld);
    QCOMPARE(ds2480b.scratchpad, reference.scratchpad);
}

void TestDs2480bAdapter::byteRunFailsWithoutMadeUpBytes_data() {
    QTest::addColumn<InterfaceKind>("kind");
    QTest::addColumn<DeviceFault>("fault");
    QTest::addColumn<LinkError>("error");
    QTest::addColumn<bool>("answering");
    QTest::newRow("DS2480B silent")
        << InterfaceKind::Ds2480b << DeviceFault::Silent << LinkError::TimedOut << false;
    QTest::newRow("bus interface silent")
        << InterfaceKind::BusInterface << DeviceFault::Silent << LinkError::TimedOut << false;
    QTest::newRow("DS2480B, line shorted: the echoes differ")
        << InterfaceKind::Ds2480b << DeviceFault::Shorted << LinkError::WrongEcho << true;
}

void TestDs2480bAdapter::byteRunFailsWithoutMadeUpBytes() {
    QFETCH(InterfaceKind, kind);
    QFETCH(DeviceFault, fault);
    QFETCH(LinkError, error);
    QFETCH(bool, answering);
    // A generic lambda, so one body serves both kinds of bench. A failing QVERIFY inside it
    // returns only from the lambda.
    const auto failWith = [&](auto& bench) {
        bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
        // The reset comes before the fault, so the link is detected and answering when the run
        // starts.
        QVERIFY(bench.link().SEND_COMMAND(bus::kResetPresence, 0).is(bus::kPresence));
        bench.device.setFault(fault, true);
        const LinkBytes answers =
            bench.link().exchangeBytes(writes({onewire::kSkipRom, onewire::kReadScratchpad}) +
                                       ByteRun(9, ByteOperation::read()));
        QVERIFY(!answers.ok());
        QCOMPARE(answers.error(), error);
        // After a timeout answering() is false. A wrong echo still came from the interface, so
        // answering() stays true.
        QCOMPARE(bench.link().answering(), answering);
    };
    if (kind == InterfaceKind::Ds2480b) {
        Ds2480bSimStation bench;
        failWith(bench);
    } else {
        SimStation bench;
        failWith(bench);
    }
}

void TestDs2480bAdapter::lineRunsAtTheFastestRateItCarries_data() {
    QTest::addColumn<int>("fastest");
    QTest::addColumn<std::optional<qint32>>("lineCarries");
    QTest::addColumn<int>("rate");
    QTest::newRow("115200 on a line that carries it")
        << 115200 << std::optional<qint32>() << 115200;
    QTest::newRow("57600 asked for") << 57600 << std::optional<qint32>() << 57600;
    QTest::newRow("9600 kept") << 9600 << std::optional<qint32>() << 9600;
    // A line limited to 9600 or 57600 runs at 9600 in both rows, even though 115200 was asked for.
    QTest::newRow("a line that carries 9600 only") << 115200 << std::optional(9600) << 9600;
    QTest::newRow("a line that carries 57600 only: back to 9600")
        << 115200 << std::optional(57600) << 9600;
}

void TestDs2480bAdapter::lineRunsAtTheFastestRateItCarries() {
    QFETCH(int, fastest);
    QFETCH(std::optional<qint32>, lineCarries);
    QFETCH(int, rate);
    Ds2480bSimStation bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    bench.port.setFastestLineRate(lineCarries);
    bench.link().setFastestBaudRate(fastest);

    QCOMPARE(checkBus(bench.link(), bench.messages), BusCheckResult::Ready);
    // The port, the simulated device and the settings text must all agree on the chosen rate.
    QCOMPARE(bench.port.baudRate(), rate);
    QCOMPARE(bench.device.baudRate(), rate);
    QCOMPARE(bench.port.settings(), QStringLiteral("%1,n,8,1").arg(rate));

    // Unplugged and plugged in again: the device is back at 9600 and is detected afresh. The
    // first operation times out once; a rate the line did not carry is not tried again.
    bench.device.masterReset();
    const qint64 before = bench.elapsedMs();
    QCOMPARE(checkBus(bench.link(), bench.messages), BusCheckResult::Ready);
    // Under 1500 ms means at most one 1000 ms timeout while the device is detected again.
    QCOMPARE_LT(bench.elapsedMs() - before, 1500);
    QCOMPARE(bench.port.baudRate(), rate);
    QCOMPARE(bench.device.baudRate(), rate);
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestDs2480bAdapter::measuringGivesTheTemperatures_data() {
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<bool>("parasite");
    QTest::newRow("CONVERT_ONE and READ_SCRATCHPAD, powered")
        << Procedure::ConvertOneAndRead << false;
    // Parasite-powered sensors convert only on the strong pull-up after 44h.
    QTest::newRow("CONVERT_ONE and READ_SCRATCHPAD, parasite")
        << Procedure::ConvertOneAndRead << true;
    QTest::newRow("measuring cycle, powered") << Procedure::MeasuringCycle << false;
    QTest::newRow("measuring cycle, parasite") << Procedure::MeasuringCycle << true;
}

void TestDs2480bAdapter::measuringGivesTheTemperatures() {
    QFETCH(Procedure, procedure);
    QFETCH(bool, parasite);
    // Values from the sensors' datasheets; each sensor holds its power-on 85 degC until it
    // converts. The last code holds 44h and 48h, which MATCH ROM sends as slots with the pull-up.
    const Temperatures expected{{idOf(0x28, 1), 25.0625},
                                {idOf(0x28, 2), -10.125},
                                {idOf(0x10, 3), 25.0},
                                {idOf(0x22, 4), 0.5},
                                {idOf(0x28, 0x4844), 125.0}};
    Ds2480bSimStation bench;
    int row = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Each map key is turned back into a code for the simulated bus. SLAVE_ROM rows are filled
        // from 0 in the map's key order.
        const sim::RomCode code = *sim::romCodeFromIdText(it.key());
        bench.bus().addSensor(code, **it).setParasitePower(parasite);
        bench.table().SLAVE_ROM[row++] = it.key();
    }

    Temperatures measured;
    if (procedure == Procedure::ConvertOneAndRead) {
        // keys() returns the same order the table rows were filled in.
        for (const QString& romId : expected.keys()) {
            QCOMPARE(CONVERT_ONE(bench.station, romId), quint8(1));
            // CONVERT_ONE leaves the pull-up held, and READ_SCRATCHPAD ends it.
            QVERIFY(bench.device.pullUpHeld());
            const QString scratchpad = READ_SCRATCHPAD(bench.station, romId);
            QVERIFY(!bench.device.pullUpHeld());
            measured.insert(romId, temperatureCelsius(romId, scratchpad));
        }
    } else {
        RecordingListRenderer list(bench.table());
        // The last argument is passed as it is. An empty optional fails the test.
        const std::optional<QList<Reading>> readings =
            runMeasuringCycle(bench.station, list, bench.messages, 0);
        QVERIFY(readings);
        for (const Reading& reading : *readings) {
            // Every reading must be Checked before its value counts.
            QCOMPARE(reading.verdict, ReadingOutcome::Checked);
            measured.insert(reading.romId, reading.celsius);
        }
    }

    // Compared exactly. Each expected value is a sum of powers of two, for example 25.0625 = 25 +
    // 1/16, so an exact conversion can match it.
    QCOMPARE(measured, expected);
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestDs2480bAdapter::dataModeSwitchesOnlyWhenNeeded_data() {
    using namespace bus;
    QTest::addColumn<Steps>("steps");

    // After the detection, in command mode. A 1-Wire reset, a slot and a pulse are commands; a
    // byte goes in data mode.
    QTest::newRow("bytes stay in data mode")
        << Steps{{kResetPresence, 0, 1, false},
                 {kWriteByte, onewire::kSkipRom, 2, true},
                 {kWriteByte, onewire::kReadScratchpad, 1, true},
                 {kReadByte, 0, 1, true},
                 {kReadByte, 0, 1, true}};
    // From data mode, the reset costs one extra byte to leave it. The line test then takes 1, and
    // the next read 2 to enter data mode again.
    QTest::newRow("a reset leaves data mode once") << Steps{{kReadByte, 0, 2, true},
                                                            {kResetPresence, 0, 2, false},
                                                            {kLineTest, 0, 1, false},
                                                            {kReadByte, 0, 2, true}};
    QTest::newRow("E3h doubled, E1h not, in data mode")
        << Steps{{kWriteByte, ds2480b::kCommandMode, 3, true},
                 {kWriteByte, ds2480b::kCommandMode, 2, true},
                 {kWriteByte, ds2480b::kDataMode, 1, true},
                 {kReadByte, 0, 1, true}};
    QTest::newRow("slots leave data mode once") << Steps{{kReadByte, 0, 2, true},
                                                         {kReadTwoBits, 0, 3, false},
                                                         {kWriteBit, 1, 1, false},
                                                         {kReadBit, 0, 1, false}};
    QTest::newRow("the echo from data mode")
        << Steps{{kReadByte, 0, 2, true}, {kEcho, 0, 2, false}, {kEcho, 0, 1, false}};
    // 44h as eight slots with the pull-up after the last; the next operation first ends it.
    QTest::newRow("CONVERT T from data mode") << Steps{{kReadByte, 0, 2, true},
                                                       {kWriteByte, onewire::kConvertT, 9, false},
                                                       {kReadByte, 0, 3, true}};
    // The second S sends nothing while the pull-up is held. The reset then takes 2.
    QTest::newRow("S sends its pulse once") << Steps{
        {kStrongPower, 0, 1, false}, {kStrongPower, 0, 0, false}, {kResetPresence, 0, 2, false}};
}

void TestDs2480bAdapter::dataModeSwitchesOnlyWhenNeeded() {
    QFETCH(Steps, steps);
    Ds2480bSimStation bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    // Detection comes first, so counting starts in command mode just after the echo.
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer));

    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const Sent sent = sendCounted(bench, step.command, step.parameter);
        // Names the step index and letter in failure messages.
        const QByteArray where = "step " + QByteArray::number(i) + ", " + char(step.command);
        QVERIFY2(sent.answer.ok(), where.constData());
        QVERIFY2(sent.bytes == step.bytes,
                 (where + " took " + QByteArray::number(sent.bytes) + " bytes").constData());
        QVERIFY2(bench.device.dataMode() == step.dataModeAfter, where.constData());
    }
}

void TestDs2480bAdapter::settingsWithModeSwitchBytesReachTheSensor_data() {
    QTest::addColumn<bool>("parasite");
    QTest::newRow("powered") << false;
    // COPY SCRATCHPAD writes the EEPROM only under the strong pull-up.
    QTest::newRow("parasite") << true;
}

void TestDs2480bAdapter::settingsWithModeSwitchBytesReachTheSensor() {
    QFETCH(bool, parasite);
    Ds2480bSimStation bench;
    const sim::RomCode code = sim::romCode(0x28, 7);
    sim::TemperatureSensor& sensor = bench.bus().addSensor(code, 21.0);
    sensor.setParasitePower(parasite);
    bench.table().SLAVE_ROM[0] = sim::romIdText(code);
    // TH -29 degC is E3h and TL -31 degC E1h: the mode switches' codes as data bytes.
    const SensorSettings settings{-29, -31, 10};

    const SettingOutcome outcome =
        applySensorSettings(bench.station, sim::romIdText(code), settings);

    QCOMPARE(outcome.result, SettingResult::Done);
    // Bytes 2 to 4 of the scratchpad must hold the two alarm bytes and the configuration byte as
    // sent.
    QCOMPARE(sensor.scratchpad()[2], quint8(0xE3));
    QCOMPARE(sensor.scratchpad()[3], quint8(0xE1));
    QCOMPARE(sensor.scratchpad()[4], configRegister(10));
    // A parasite-powered sensor writes it only while the pull-up is held; the recall that proves
    // the copy ends the pull-up.
    QCOMPARE(sensor.eeprom(), (std::array<quint8, 3>{0xE3, 0xE1, configRegister(10)}));
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestDs2480bAdapter::writeFailsWhenItsEchoDiffers_data() {
    using namespace bus;
    QTest::addColumn<Operations>("before");
    QTest::addColumn<bool>("shortedAfter");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("fails");

    const Operations reset{{kResetPresence, 0}};
    QTest::newRow("read back as written") << reset << false << 0x55 << false;
    // E3h goes out twice, as dataModeSwitchesOnlyWhenNeeded shows, but reads back as a single
    // echo.
    QTest::newRow("E3h, sent twice, read back once") << reset << false << 0xE3 << false;
    QTest::newRow("line shorted after the reset") << reset << true << 0x55 << true;
    QTest::newRow("CONVERT T's slots on a shorted line")
        << Operations{{kResetPresence, 0}, {kWriteByte, onewire::kSkipRom}} << true
        << int(onewire::kConvertT) << true;
    // The sensor sends its scratchpad's first byte where FFh goes out.
    QTest::newRow("a slave answering into the byte")
        << Operations{{kResetPresence, 0},
                      {kWriteByte, onewire::kSkipRom},
                      {kWriteByte, onewire::kReadScratchpad}}
        << false << 0xFF << true;
}

void TestDs2480bAdapter::writeFailsWhenItsEchoDiffers() {
    QFETCH(Operations, before);
    QFETCH(bool, shortedAfter);
    QFETCH(int, byte);
    QFETCH(bool, fails);
    Ds2480bSimStation bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    for (const auto& [command, parameter] : before)
        QVERIFY(bench.link().SEND_COMMAND(command, parameter).ok());
    bench.device.setFault(DeviceFault::Shorted, shortedAfter);

    const std::optional<quint8> echo =
        sendOrTell(bench.link(), bench.messages, bus::kWriteByte, quint8(byte));

    QCOMPARE(echo, fails ? std::optional<quint8>() : std::optional(quint8(byte)));
    QCOMPARE(bench.messages.texts,
             fails ? QStringList{"Byte nicht auf dem Bus: Kollision oder Kurzschluss ?"}
                   : QStringList());
    // The interface answered, in step: the next operation needs no detection afresh.
    QVERIFY(bench.link().answering());
    bench.device.setFault(DeviceFault::Shorted, false);
    const Sent next = sendCounted(bench, bus::kResetPresence);
    QVERIFY(next.answer.is(bus::kPresence));
    // Two bytes, the same as a reset from data mode in dataModeSwitchesOnlyWhenNeeded: no extra
    // detection exchange.
    QCOMPARE(next.bytes, 2);
}

void TestDs2480bAdapter::strongPullUpHeldUntilTheNextOperation_data() {
    using namespace bus;
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("nextAnswer");

    QTest::newRow("CONVERT T, then a reset")
        << int(kWriteByte) << int(onewire::kConvertT) << int(onewire::kConvertT) << true
        << int(kResetPresence) << int(kPresence);
    QTest::newRow("COPY SCRATCHPAD, then a byte read")
        << int(kWriteByte) << int(onewire::kCopyScratchpad) << int(onewire::kCopyScratchpad) << true
        << int(kReadByte) << 0xFF;
    QTest::newRow("S, then the echo") << int(kStrongPower) << 0 << int(kStrongPowerAnswer) << true
                                      << int(kEcho) << int(kEchoAnswer);
    QTest::newRow("CONVERT T, then a slot")
        << int(kWriteByte) << int(onewire::kConvertT) << int(onewire::kConvertT) << true
        << int(kReadBit) << 1;
    QTest::newRow("CONVERT T, then S")
        << int(kWriteByte) << int(onewire::kConvertT) << int(onewire::kConvertT) << true
        << int(kStrongPower) << int(kStrongPowerAnswer);
    QTest::newRow("any other byte: no pull-up")
        << int(kWriteByte) << int(onewire::kReadScratchpad) << int(onewire::kReadScratchpad)
        << false << int(kResetPresence) << int(kPresence);
}

void TestDs2480bAdapter::strongPullUpHeldUntilTheNextOperation() {
    QFETCH(int, command);
    QFETCH(int, parameter);
    QFETCH(int, answer);
    QFETCH(bool, held);
    QFETCH(int, next);
    QFETCH(int, nextAnswer);
    Ds2480bSimStation bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    // The reset and SKIP ROM come first, so the tested byte reaches the sensor.
    QVERIFY(bench.link().SEND_COMMAND(bus::kResetPresence, 0).is(bus::kPresence));
    QVERIFY(bench.link().SEND_COMMAND(bus::kWriteByte, onewire::kSkipRom).ok());

    QVERIFY(bench.link().SEND_COMMAND(quint8(command), quint8(parameter)).is(quint8(answer)));
    QCOMPARE(bench.device.pullUpHeld(), held);
    QVERIFY(bench.link().SEND_COMMAND(quint8(next), 0).is(quint8(nextAnswer)));
    // S keeps a pull-up that is held; everything else ends it.
    QCOMPARE(bench.device.pullUpHeld(), next == bus::kStrongPower);
}

void TestDs2480bAdapter::pullLowIsRefusedWithoutTraffic_data() {
    QTest::addColumn<QList<int>>("before"); // operations before L
    QTest::newRow("on a link not yet detected") << QList<int>{};
    QTest::newRow("after the echo") << QList<int>{bus::kEcho};
    QTest::newRow("in data mode") << QList<int>{bus::kReadByte};
    QTest::newRow("with the pull-up held") << QList<int>{bus::kStrongPower};
}

void TestDs2480bAdapter::pullLowIsRefusedWithoutTraffic() {
    QFETCH(QList<int>, before);
    Ds2480bSimStation bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    for (const int command : before)
        QVERIFY(bench.link().SEND_COMMAND(quint8(command), 0).ok());
    // The state is recorded beforehand, so the test can show that L changes neither mode nor
    // pull-up.
    const bool dataMode = bench.device.dataMode();
    const bool pullUp = bench.device.pullUpHeld();

    const Sent sent = sendCounted(bench, bus::kPullLow);

    QVERIFY(!sent.answer.ok());
    // L is refused before anything is written: Unsupported, 0 bytes, and the link still answering.
    QCOMPARE(sent.answer.error(), LinkError::Unsupported);
    QCOMPARE(sent.bytes, 0);
    QVERIFY(bench.link().answering());
    QCOMPARE(bench.device.dataMode(), dataMode);
    QCOMPARE(bench.device.pullUpHeld(), pullUp);
    // The link goes on as before.
    QVERIFY(bench.link().SEND_COMMAND(bus::kResetPresence, 0).is(bus::kPresence));
}

void TestDs2480bAdapter::resetAndLineTest_data() {
    QTest::addColumn<bool>("slave");
    QTest::addColumn<std::optional<DeviceFault>>("fault");
    QTest::addColumn<bool>("presence");
    QTest::addColumn<int>("lineTest");
    QTest::newRow("a slave present") << true << std::optional<DeviceFault>() << true << 1;
    QTest::newRow("nobody on the bus") << false << std::optional<DeviceFault>() << false << 1;
    QTest::newRow("no presence pulse")
        << true << std::optional(DeviceFault::NoPresence) << false << 1;
    // The DS2480B tells a short apart; it is no presence pulse.
    QTest::newRow("line shorted") << true << std::optional(DeviceFault::Shorted) << false << 0;
}

void TestDs2480bAdapter::resetAndLineTest() {
    QFETCH(bool, slave);
    QFETCH(std::optional<DeviceFault>, fault);
    QFETCH(bool, presence);
    QFETCH(int, lineTest);
    Ds2480bSimStation bench;
    if (slave)
        bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    if (fault)
        bench.device.setFault(*fault, true);

    // Both operations are sent whatever the reset answered.
    const LinkAnswer reset = bench.link().SEND_COMMAND(bus::kResetPresence, 0);
    const LinkAnswer line = bench.link().SEND_COMMAND(bus::kLineTest, 0);

    QVERIFY(reset.ok());
    QCOMPARE(reset.byte() == bus::kPresence, presence);
    QVERIFY(line.is(quint8(lineTest)));
}

void TestDs2480bAdapter::lostDeviceStateIsDetectedAfresh_data() {
    QTest::addColumn<QList<int>>("before"); // operations before the device loses its state
    QTest::newRow("in command mode") << QList<int>{bus::kResetPresence};
    QTest::newRow("in data mode") << QList<int>{bus::kResetPresence, bus::kReadByte};
    QTest::newRow("with the pull-up held") << QList<int>{bus::kResetPresence, bus::kStrongPower};
}

void TestDs2480bAdapter::lostDeviceStateIsDetectedAfresh() {
    QFETCH(QList<int>, before);
    Ds2480bSimStation bench;
    bench.bus().addSensor(sim::romCode(0x28, 1), 21.0);
    for (const int command : before)
        QVERIFY(bench.link().SEND_COMMAND(quint8(command), 0).ok());

    // Unplugged and plugged in again: power-on configuration, command mode, not calibrated.
    bench.device.masterReset();
    QVERIFY(bench.link().SEND_COMMAND(bus::kEcho, 0).is(bus::kEchoAnswer));

    // The echo stands for a device configured as the adapter relies on.
    using namespace ds2480b;
    // These parameters are read after the echo, so the detection has set them again after the
    // master reset.
    QCOMPARE(bench.device.parameter(kParameterStrongPullUpDuration), kPullUpInfinite);
    QCOMPARE(bench.device.parameter(kParameterPullDownSlewRate), kSlewRate137);
    QVERIFY(bench.link().SEND_COMMAND(bus::kResetPresence, 0).is(bus::kPresence));
}

void TestDs2480bAdapter::wrongDetectionAnswerIsNoEcho_data() {
    QTest::addColumn<InterfaceKind>("device");
    QTest::addColumn<InterfaceKind>("linkKind");
    QTest::addColumn<bool>("silent");
    QTest::newRow("bus interface behind a DS2480B link")
        << InterfaceKind::BusInterface << InterfaceKind::Ds2480b << false;
    QTest::newRow("DS2480B behind a bus interface link")
        << InterfaceKind::Ds2480b << InterfaceKind::BusInterface << false;
    QTest::newRow("silent DS2480B") << InterfaceKind::Ds2480b << InterfaceKind::Ds2480b << true;
}

void TestDs2480bAdapter::wrongDetectionAnswerIsNoEcho() {
    QFETCH(InterfaceKind, device);
    QFETCH(InterfaceKind, linkKind);
    QFETCH(bool, silent);

    // The bench type follows the device column. The link kind is set on its own, so mismatched
    // rows pair a link with the wrong device.
    const EchoOutcome outcome = device == InterfaceKind::Ds2480b
                                    ? echoOn<Ds2480bSimStation>(linkKind, silent)
                                    : echoOn<SimStation>(linkKind, silent);

    // Neither a wrong answer nor silence may count as the echo answer or leave answering() true.
    QVERIFY(!outcome.answer.is(bus::kEchoAnswer));
    QVERIFY(!outcome.answering);
}

void TestDs2480bAdapter::findInterfaceLeavesTheLinkOnTheKindFound_data() {
    using Kind = InterfaceKind;
    QTest::addColumn<InterfaceKind>("device");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<InterfaceKind>("linkKind");
    QTest::addColumn<std::optional<InterfaceKind>>("found");
    QTest::addColumn<QString>("settings");

    QTest::newRow("bus interface, asked first")
        << Kind::BusInterface << false << Kind::BusInterface << std::optional(Kind::BusInterface)
        << "4800,n,8,1";
    QTest::newRow("bus interface, asked second")
        << Kind::BusInterface << false << Kind::Ds2480b << std::optional(Kind::BusInterface)
        << "4800,n,8,1";
    QTest::newRow("DS2480B, asked first") << Kind::Ds2480b << false << Kind::Ds2480b
                                          << std::optional(Kind::Ds2480b) << "115200,n,8,1";
    QTest::newRow("DS2480B, asked second") << Kind::Ds2480b << false << Kind::BusInterface
                                           << std::optional(Kind::Ds2480b) << "115200,n,8,1";
    QTest::newRow("silent DS2480B keeps the bus interface link")
        << Kind::Ds2480b << true << Kind::BusInterface << std::optional<Kind>() << "4800,n,8,1";
    QTest::newRow("silent bus interface keeps the DS2480B link")
        << Kind::BusInterface << true << Kind::Ds2480b << std::optional<Kind>() << "9600,n,8,1";
}

void TestDs2480bAdapter::findInterfaceLeavesTheLinkOnTheKindFound() {
    QFETCH(InterfaceKind, device);
    QFETCH(bool, silent);
    QFETCH(InterfaceKind, linkKind);
    QFETCH(std::optional<InterfaceKind>, found);
    QFETCH(QString, settings);

    const FindOutcome outcome = device == InterfaceKind::Ds2480b
                                    ? findOn<Ds2480bSimStation>(linkKind, silent)
                                    : findOn<SimStation>(linkKind, silent);

    QVERIFY(outcome.found == found);
    // If nothing is found, the link stays on the kind set before the search.
    QCOMPARE(outcome.linkKind, found.value_or(linkKind));
    QCOMPARE(outcome.settings, settings);
    // Found, the link works on at once.
    QCOMPARE(outcome.presenceAfter, found.has_value());
}

QTEST_GUILESS_MAIN(TestDs2480bAdapter)
#include "tst_ds2480b_adapter.moc"
