/*
 * Drives SEARCH_ROM and searchAndListSlaves against a simulated station whose bus holds chosen ROM
 * codes. The tests check the frames the interface receives, the order codes are found in, the log
 * line and ROM id text shown per bit, the slave table, the main-list renderings and the messages.
 * SearchBench ties a SimStation to a recording display and a renderer, and its atFrame hook
 * disturbs the bus, the port or the device, or asks the program to end, at one exact frame. The
 * fixed layout of a pass lets passStartFrame, readFrame and writeFrame name that frame by pass and
 * bit. Expected find orders come from searchKey, which ranks codes by their bits in bus order.
 */
#include "RecordingListRenderer.h"
#include "RecordingSearchDisplay.h"
#include "RomCodeTexts.h"
#include "SimStation.h"
#include "rom/RomSearch.h"
#include "sim/RomCode.h"
#include "sim/TemperatureSensor.h"

#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;

using Codes = QList<sim::RomCode>;
Q_DECLARE_METATYPE(Codes)
Q_DECLARE_METATYPE(sim::RomCode)

namespace {

// V, T, P, W F0, then Z and I for each of the 64 bits.
constexpr int kPassFrames = 132;

// Index of the V frame that opens a pass: pass 2 starts at frame 264.
int passStartFrame(int pass) {
    return pass * kPassFrames;
}
// Index of a bit's Z frame: the four opening frames, then two frames per earlier bit. For example,
// readFrame(1, 37) = 132 + 4 + 74 = 210.
int readFrame(int pass, int bit) {
    return passStartFrame(pass) + 4 + 2 * bit;
}
int writeFrame(int pass, int bit) {
    return readFrame(pass, bit) + 1;
}

// Bit positions count from the least significant bit of byte 0: bit 10 is bit 2 of byte 1, and bit
// 63 is the top bit of byte 7.
bool bitOf(const sim::RomCode& code, int bit) {
    return ((code[bit / 8] >> (bit % 8)) & 1) != 0;
}

// The code is taken by value and the changed copy is returned, so calls nest, as
// threeBranchingSlaves does.
sim::RomCode withBit(sim::RomCode code, int bit, bool value) {
    const auto mask = static_cast<quint8>(1u << (bit % 8));
    code[bit / 8] = value ? (code[bit / 8] | mask) : (code[bit / 8] & ~mask);
    return code;
}

// The code with only its first `bits` bit positions kept.
sim::RomCode firstBits(const sim::RomCode& code, int bits) {
    // Starts from an all-zero code and copies bits 0 to bits - 1, so every later position stays 0.
    // The partial codes in the abort messages are built from this.
    sim::RomCode kept{};
    for (int bit = 0; bit < bits; ++bit)
        kept = withBit(kept, bit, bitOf(code, bit));
    return kept;
}

// The code as a number whose most significant bit is bit position 0.
quint64 searchKey(const sim::RomCode& code) {
    // Each bit is shifted in from the right, bit 0 first, so after 64 steps bit 0 is the most
    // significant. Comparing two keys then decides at their first differing bit in bus order;
    // there the code with 0 wins, and the tests expect that code to be found first.
    quint64 key = 0;
    for (int bit = 0; bit < 64; ++bit)
        key = (key << 1) | (bitOf(code, bit) ? 1 : 0);
    return key;
}

// Sorts its own copy of the list and returns the id texts in the order the search is expected to
// report them.
QStringList ascendingOrder(Codes codes) {
    std::sort(codes.begin(), codes.end(),
              [](const auto& x, const auto& y) { return searchKey(x) < searchKey(y); });
    return idTexts(codes);
}

// Family bytes cycle through the four listed values in turn. Serials are i times a fixed
// multiplier, so each index gives a different serial.
Codes manySlaves(int count) {
    constexpr quint8 kFamilies[] = {0x28, 0x10, 0x22, 0x01};
    Codes codes;
    for (int i = 0; i < count; ++i)
        codes.append(sim::romCode(kFamilies[i % 4], quint64(i) * 0x9E3779B1u));
    return codes;
}

// Three slaves, two of which have 1 at bit 10 and differ again at bit 30.
Codes threeBranchingSlaves() {
    // base has 0 at bits 10 and 30. In bus order base comes first (0 at bit 10), then base with
    // bit 10 set (0 at bit 30), then the code with both bits set. The returned list is not in that
    // order.
    const sim::RomCode base = withBit(withBit(sim::romCode(0x28, 0x5A5A5A), 10, false), 30, false);
    return {withBit(withBit(base, 10, true), 30, true), base, withBit(base, 10, true)};
}

// Members are built in declaration order, so sim exists before renderer takes its table.
struct SearchBench {
    SimStation sim;
    RecordingSearchDisplay display;
    RecordingListRenderer renderer{sim.table()};

    // Temperature-family codes become sensors at 20.0; all other codes are added with addRomOnly.
    void addSlaves(const Codes& codes) {
        for (const sim::RomCode& code : codes) {
            if (sim::isTemperatureFamily(code[0]))
                sim.bus().addSensor(code, 20.0);
            else
                sim.bus().addRomOnly(code);
        }
    }
    void search(bool show = false) { SEARCH_ROM(sim.station, display, renderer, show); }

    // Runs `action` when the device receives frame number `index` (0 the first), before it acts.
    void atFrame(int index, std::function<void()> action) {
        // Assigning onFrame replaces any earlier hook, so a bench holds at most one action.
        // frames() already holds the frame being handled, hence the - 1.
        sim.device.onFrame = [this, index, action](const sim::Frame&) {
            if (sim.device.frames().size() - 1 == index)
                action();
        };
    }

    // ROM ids of the non-empty table rows, in row order.
    QStringList rowsInUse() const {
        QStringList rows;
        for (const QString& rom : sim.station.table.SLAVE_ROM) {
            if (!rom.isEmpty())
                rows.append(rom);
        }
        return rows;
    }
};

} // namespace

class TestRomSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsEverySlaveLowestCodeFirst_data();
    void findsEverySlaveLowestCodeFirst();
    void referenceSearchOrder();
    void framesOfOnePass();
    void logLinesOfBothPasses();
    void textPutIntoTheLogStays();
    void abortKeepsWhatWasFound_data();
    void abortKeepsWhatWasFound();
    void silentInterfaceEndsTheSearchAfterOneTimeOut();
    void programEndingStopsWithinTheBit_data();
    void programEndingStopsWithinTheBit();
    void viewAfterTheRun_data();
    void viewAfterTheRun();
    void tableStartsAfresh_data();
    void tableStartsAfresh();
    void searchButtonsListTheLastSlaveToo_data();
    void searchButtonsListTheLastSlaveToo();
    void busChangingBetweenPassesListsEachSlaveOnce_data();
    void busChangingBetweenPassesListsEachSlaveOnce();
};

void TestRomSearch::findsEverySlaveLowestCodeFirst_data() {
    QTest::addColumn<Codes>("slaves");
    const sim::RomCode code = sim::romCode(0x28, 0x123456);
    QTest::newRow("one slave") << Codes{code};
    // Differing first at bit 0 makes the search split at its very first bit.
    QTest::newRow("two, first differing at bit 0") << Codes{code, withBit(code, 0, true)};
    QTest::newRow("two, first differing at bit 20")
        << Codes{withBit(code, 20, true), withBit(code, 20, false)};
    // Codes alike up to the last position make the only branch fall on bit 63.
    QTest::newRow("two, differing only at bit 63")
        << Codes{withBit(code, 63, true), withBit(code, 63, false)};
    QTest::newRow("three, branching at bits 10 and 30") << threeBranchingSlaves();
    QTest::newRow("mixed families")
        << Codes{sim::romCode(0x10, 0xA7), sim::romCode(0x22, 0x03), sim::romCode(0x28, 0x01),
                 sim::romCode(0x01, 0x77), sim::romCode(0x81, 0x09), sim::romCode(0x26, 0x1234)};
    // The extremes: the all-one code must come last, after the all-zero code.
    QTest::newRow("all-zero and all-one codes")
        << Codes{sim::RomCode{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, sim::RomCode{}};
    // More slaves than SlaveTable::kRowCount rows: every slave is found and counted, but the
    // surplus gets no row.
    QTest::newRow("1003: the last two listed and counted, stored nowhere") << manySlaves(1003);
}

void TestRomSearch::findsEverySlaveLowestCodeFirst() {
    QFETCH(Codes, slaves);
    SearchBench bench;
    bench.addSlaves(slaves);
    // The expected order and count come from searchKey, independent of the search under test.
    const QStringList expected = ascendingOrder(slaves);
    const auto count = static_cast<int>(expected.size());

    bench.search();

    QCOMPARE(bench.display.found, expected);
    QCOMPARE(bench.sim.table().SLAVE_COUNT, count);
    // Rows past the count must stay empty. With 1003 slaves only the first kRowCount codes are
    // checked, and they fill every row.
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        QCOMPARE(bench.sim.table().SLAVE_ROM[row], row < count ? expected[row] : QString());
    QVERIFY(bench.sim.messages.texts.isEmpty());
    // One whole pass per slave.
    QCOMPARE(bench.sim.device.commandLetters(),
             (QByteArray("VTPW") + QByteArray("ZI").repeated(64)).repeated(count));
    // The main list lags one slave behind: each rendering shows the slaves before the new one.
    QCOMPARE(bench.renderer.renderings.size(), count);
    // Rendering i shows the first i slaves, capped at kRowCount, so the first rendering is empty.
    for (int i = 0; i < count; ++i)
        QCOMPARE(bench.renderer.renderings[i], expected.mid(0, std::min(i, SlaveTable::kRowCount)));
}

void TestRomSearch::referenceSearchOrder() {
    // Bit strings given in bus order rank like the strings themselves: 00010001 < 00110101 <
    // 10101010 < 11110101 gives rom4, rom1, rom2, rom3.
    const sim::RomCode rom1 = codeFromBusBits("00110101");
    const sim::RomCode rom2 = codeFromBusBits("10101010");
    const sim::RomCode rom3 = codeFromBusBits("11110101");
    const sim::RomCode rom4 = codeFromBusBits("00010001");
    SearchBench bench;
    bench.addSlaves({rom1, rom2, rom3, rom4});

    bench.search();

    QCOMPARE(bench.display.found, idTexts({rom4, rom1, rom2, rom3}));
}

void TestRomSearch::framesOfOnePass() {
    const sim::RomCode code = sim::romCode(0x28, 0xC0FFEE);
    SearchBench bench;
    bench.addSlaves({code});

    bench.search();

    QList<sim::Frame> expected{{'V', 0}, {'T', 0}, {'P', 0}, {'W', 0xF0}};
    for (int bit = 0; bit < 64; ++bit)
        expected << sim::Frame{'Z', 0} << sim::Frame{'I', quint8(bitOf(code, bit) ? 1 : 0)};
    QVERIFY(bench.sim.device.frames() == expected);
}

void TestRomSearch::logLinesOfBothPasses() {
    // Both show 0 at bits 0..4 and 1 at bit 6; at bit 5 the first has 0, the second 1.
    const sim::RomCode first{0x40, 0, 0, 0, 0, 0, 0, 0};
    const sim::RomCode second{0x60, 0, 0, 0, 0, 0, 0, 0};
    SearchBench bench;
    // Added in the reverse of the find order; first, with 0 at bit 5, must be found first.
    bench.addSlaves({second, first});

    bench.search();

    QString expectedFirst;
    QString expectedSecond;
    for (int bit = 0; bit < 64; ++bit) {
        // Every line begins with the bit number in two zero-padded digits. Every bit other than 5
        // and 6 gives the same line in both passes.
        const QString agreedOnZero =
            QStringLiteral("%1  255  -->01\r\n").arg(bit, 2, 10, QChar(u'0'));
        // Only bit 5's line differs between the passes: the middle field and the direction after
        // the second arrow, 0 in the first pass and 1 in the second.
        expectedFirst += bit == 5   ? QStringLiteral("05  000  -->00-->0\r\n")
                         : bit == 6 ? QStringLiteral("06  255  -->10\r\n")
                                    : agreedOnZero;
        expectedSecond += bit == 5   ? QStringLiteral("05  001  -->00-->1\r\n")
                          : bit == 6 ? QStringLiteral("06  255  -->10\r\n")
                                     : agreedOnZero;
    }
    // logsAtFound keeps the log as it stood at each find, one whole pass each. The log left in
    // view is the second pass alone, so each pass starts from an empty log.
    QCOMPARE(bench.display.logsAtFound, (QStringList{expectedFirst, expectedSecond}));
    QCOMPARE(bench.display.log, expectedSecond);
    // The ROM id text grows bit by bit, check byte first and family last.
    QCOMPARE(bench.display.romIdsShown.size(), 128);
    QCOMPARE(bench.display.romIdsShown[4], QStringLiteral("0000000000000000"));
    // Entry k is the text after bit k % 64 of pass k / 64. At entry 6, bit 6 of byte 0 shows as 40
    // in the last two digits. At entry 69 the second pass has set only bit 5 so far, giving 20.
    QCOMPARE(bench.display.romIdsShown[6], QStringLiteral("0000000000000040"));
    QCOMPARE(bench.display.romIdsShown[64 + 5], QStringLiteral("0000000000000020"));
    QCOMPARE(bench.display.romIdsShown[127], QStringLiteral("0000000000000060"));
}

void TestRomSearch::textPutIntoTheLogStays() {
    SearchBench bench;
    bench.addSlaves({sim::RomCode{}});
    // Somebody writes into the log between the bit 9 and bit 10 lines.
    bench.atFrame(writeFrame(0, 10), [&] { bench.display.log += QStringLiteral("note\r\n"); });

    bench.search();

    QVERIFY2(
        bench.display.log.contains(QStringLiteral("09  255  -->01\r\nnote\r\n10  255  -->01\r\n")),
        qPrintable(bench.display.log));
    QVERIFY(bench.display.log.endsWith(QStringLiteral("63  255  -->01\r\n")));
}

namespace {

// Ways abortKeepsWhatWasFound disturbs a running search at one frame: presence lost, every slave
// removed, the port vanishing, the device falling silent, or a 3Fh byte injected on the port.
enum class Disturbance { NoPresence, SlavesGone, DeviceVanishes, FallsSilent, AnswerAboveThree };

} // namespace

Q_DECLARE_METATYPE(Disturbance)

void TestRomSearch::abortKeepsWhatWasFound_data() {
    QTest::addColumn<Codes>("slaves");
    QTest::addColumn<Disturbance>("disturbance");
    QTest::addColumn<int>("atFrame");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<int>("kept");        // slaves found before the abort
    QTest::addColumn<int>("logLines");    // bits logged in the aborted pass

    const Codes three = threeBranchingSlaves();
    const QStringList order = ascendingOrder(three);
    // Id text of the second slave in find order with only its first bits kept, as the abort
    // message shows a partly read code.
    const auto partialOfSecond = [&](int bits) {
        const sim::RomCode second = sim::romCodeFromIdText(order[1]).value();
        return sim::romIdText(firstBits(second, bits));
    };

    // Frame 0 is the first pass's V, so the bus check itself fails before any search frame.
    QTest::newRow("no presence: the bus check tells, nothing found")
        << three << Disturbance::NoPresence << 0 << "SLAVE antwortet nicht !" << 0 << 0;
    // Frame 3 is the first pass's W F0: presence was seen, but no slave answers bit 0, so the
    // message carries no code.
    QTest::newRow("presence but no slave at bit 0: empty code")
        << three << Disturbance::SlavesGone << 3 << "A=B=1     ---> bit:0   " << 0 << 0;
    // passStartFrame(1) + 3 = 135 is the second pass's W F0. The code text in the message is still
    // that of the slave found in pass 0.
    QTest::newRow("no slave at bit 0 of the second pass: names the previous slave")
        << three << Disturbance::SlavesGone << passStartFrame(1) + 3
        << "A=B=1     ---> bit:0   " + order[0] << 1 << 0;
    // At frame 210, bits 0 to 36 are logged and kept in the message, and the later positions are
    // shown as 0.
    QTest::newRow("bus drops out at bit 37: the partial code")
        << three << Disturbance::SlavesGone << readFrame(1, 37)
        << "A=B=1     ---> bit:37   " + partialOfSecond(37) << 1 << 37;
    // A vanished port or a silent device gives only the interface message, no code text, and the
    // 37 lines logged so far.
    QTest::newRow("device vanishes at bit 37: no made-up bits")
        << three << Disturbance::DeviceVanishes << readFrame(1, 37) << "INTERFACE antwortet nicht !"
        << 1 << 37;
    // Silence is no disagreement: no branch is taken on it, no code made of it.
    QTest::newRow("interface falls silent at bit 37: no made-up bits")
        << three << Disturbance::FallsSilent << readFrame(1, 37) << "INTERFACE antwortet nicht !"
        << 1 << 37;
    QTest::newRow("interface falls silent at the direction written for bit 37")
        << three << Disturbance::FallsSilent << writeFrame(1, 37) << "INTERFACE antwortet nicht !"
        << 1 << 37;
    // Silence at the second pass's SEARCH ROM logs nothing of that pass and keeps the slave found
    // in pass 0.
    QTest::newRow("interface falls silent at SEARCH ROM")
        << three << Disturbance::FallsSilent << passStartFrame(1) + 3
        << "INTERFACE antwortet nicht !" << 1 << 0;
    // Bit 1 reads 3Fh, so bit 0's reading (1) is taken again, the slave (0 there) drops out
    // and nobody answers bit 2.
    QTest::newRow("answer above 3 keeps the last reading")
        << Codes{sim::RomCode{0x01, 0, 0, 0, 0, 0, 0, 0}} << Disturbance::AnswerAboveThree
        << readFrame(0, 1) << "A=B=1     ---> bit:2   0000000000000003" << 0 << 2;
}

void TestRomSearch::abortKeepsWhatWasFound() {
    QFETCH(Codes, slaves);
    QFETCH(Disturbance, disturbance);
    QFETCH(int, atFrame);
    QFETCH(QString, message);
    QFETCH(int, kept);
    QFETCH(int, logLines);
    SearchBench bench;
    bench.addSlaves(slaves);
    // Only one disturbance per row, applied when the device receives frame atFrame.
    bench.atFrame(atFrame, [&] {
        switch (disturbance) {
        case Disturbance::NoPresence:
            bench.sim.device.setFault(DeviceFault::NoPresence, true);
            break;
        case Disturbance::SlavesGone:
            bench.sim.bus().clear();
            break;
        case Disturbance::DeviceVanishes:
            bench.sim.port.setVanished(true);
            break;
        case Disturbance::FallsSilent:
            bench.sim.device.setFault(DeviceFault::Silent, true);
            break;
        case Disturbance::AnswerAboveThree:
            bench.sim.port.injectNoise(QByteArray(1, '\x3F'));
            break;
        }
    });

    bench.search();

    QCOMPARE(bench.sim.messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
    // kept counts from the low end of the find order, since the passes find slaves in that order.
    const QStringList found = ascendingOrder(slaves).mid(0, kept);
    QCOMPARE(bench.display.found, found);
    QCOMPARE(bench.sim.table().SLAVE_COUNT, kept);
    QCOMPARE(bench.rowsInUse(), found);
    // Each logged bit ends with CR LF, so the number of line ends equals the number of bits logged
    // in the aborted pass.
    QCOMPARE(bench.display.log.count(QStringLiteral("\r\n")), logLines);
    // The log ends with CR LF, so section -1 is empty and section -2 is the last line. With 37
    // lines, that line must start with 36.
    if (logLines > 0)
        QVERIFY(bench.display.log.section(QStringLiteral("\r\n"), -2, -2)
                    .startsWith(QStringLiteral("%1  ").arg(logLines - 1, 2, 10, QChar(u'0'))));
    // Aborted, the view stays loaded although it closes when a search is complete.
    QVERIFY(bench.display.loaded);
    QCOMPARE(bench.display.unloadCount, 0);
}

void TestRomSearch::silentInterfaceEndsTheSearchAfterOneTimeOut() {
    sim::RomCode code = sim::romCode(0x28, 0x42);
    code[7] = 0xF5; // ones at bits 60..63
    SearchBench bench;
    bench.addSlaves({code});
    // The device falls silent at bit 60's Z frame, with ones still to come at bits 60 to 63.
    bench.atFrame(readFrame(0, 60), [&] { bench.sim.device.setFault(DeviceFault::Silent, true); });

    bench.search();

    // Nothing is read from the silence: no code of its zeros is found, counted or stored, and
    // the search does not wait out a time-out per remaining bit.
    QVERIFY(bench.display.found.isEmpty());
    QVERIFY(bench.rowsInUse().isEmpty());
    QCOMPARE(bench.sim.table().SLAVE_COUNT, 0);
    QVERIFY(bench.display.log.endsWith(QStringLiteral("59  255  -->01\r\n")));
    QCOMPARE(bench.sim.messages.texts, QStringList{"INTERFACE antwortet nicht !"});
    // The simulated clock moved by exactly one 1000 ms time-out: the first unanswered bit ends the
    // search.
    QCOMPARE(bench.sim.elapsedMs(), 1000);
}

namespace {

// ByFrame asks for the end inside the frame handler, while that frame's transaction is under way.
// ByEventHandler posts the request through a zero-delay timer.
enum class EndAsked { ByFrame, ByEventHandler };

} // namespace

Q_DECLARE_METATYPE(EndAsked)

void TestRomSearch::programEndingStopsWithinTheBit_data() {
    QTest::addColumn<EndAsked>("asked");
    QTest::addColumn<int>("atFrame");
    QTest::addColumn<int>("framesAfter");
    QTest::addColumn<int>("kept");

    // framesAfter 0: once the end is asked inside a frame, no further frame goes out. kept counts
    // only slaves fully found.
    QTest::newRow("while reading bit 20") << EndAsked::ByFrame << readFrame(1, 20) << 0 << 1;
    QTest::newRow("while writing the last bit of a pass")
        << EndAsked::ByFrame << writeFrame(1, 63) << 0 << 1;
    // passStartFrame(2) is the third pass's V, after two slaves are found.
    QTest::newRow("during the bus check") << EndAsked::ByFrame << passStartFrame(2) << 0 << 2;
    // The handler runs when events are processed after the bit, with no transaction waiting.
    QTest::newRow("from a handler between two bits")
        << EndAsked::ByEventHandler << readFrame(1, 20) << 1 << 1;
    // The timer fires only after the frame under way, so exactly one more frame goes out. Ended
    // after bit 63 of pass 1, the second slave is fully on the bus but not recorded.
    QTest::newRow("from a handler after the last bit: that slave is not recorded")
        << EndAsked::ByEventHandler << readFrame(1, 63) << 1 << 1;
}

void TestRomSearch::programEndingStopsWithinTheBit() {
    QFETCH(EndAsked, asked);
    QFETCH(int, atFrame);
    QFETCH(int, framesAfter);
    QFETCH(int, kept);
    const Codes slaves = threeBranchingSlaves();
    SearchBench bench;
    bench.addSlaves(slaves);
    bench.atFrame(atFrame, [&] {
        if (asked == EndAsked::ByFrame)
            bench.sim.link().requestEnd();
        else
            QTimer::singleShot(0, [&] { bench.sim.link().requestEnd(); });
    });

    bench.search();

    // Frames sent after the one that triggered the request; frames().size() - 1 is the last
    // frame's index.
    QCOMPARE(bench.sim.device.frames().size() - 1 - atFrame, framesAfter);
    QVERIFY(bench.sim.messages.texts.isEmpty());
    const QStringList found = ascendingOrder(slaves).mid(0, kept);
    QCOMPARE(bench.display.found, found);
    QCOMPARE(bench.sim.table().SLAVE_COUNT, kept);
    QCOMPARE(bench.rowsInUse(), found);
    // One rendering per slave found, with none added after the end.
    QCOMPARE(bench.renderer.renderings.size(), kept);
    QCOMPARE(bench.display.unloadCount, 0);
}

void TestRomSearch::viewAfterTheRun_data() {
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("closeWhenDone");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("busReady");
    QTest::addColumn<bool>("loadedAfter");
    QTest::addColumn<bool>("shownAfter");

    // Without loadedBefore, closeWhenDone and shownBefore are never applied. The search loads the
    // view itself and closes it when complete.
    QTest::newRow("loaded hidden by the search, closed when complete")
        << false << false << true << false << true << false << false;
    QTest::newRow("shown by the search, closed when complete")
        << false << false << true << true << true << false << false;
    QTest::newRow("box unchecked: stays open and shown")
        << true << false << false << true << true << true << true;
    QTest::newRow("box unchecked, searched hidden: stays hidden")
        << true << false << false << false << true << true << false;
    QTest::newRow("box unchecked, open view searched from the main view stays shown")
        << true << true << false << false << true << true << true;
    // busReady false fails the bus check, so the search stops early and the view stays loaded,
    // whatever the box says.
    QTest::newRow("aborted: stays loaded and hidden although the box is checked")
        << false << false << true << false << false << true << false;
    QTest::newRow("aborted after showing: stays shown")
        << false << false << true << true << false << true << true;
}

void TestRomSearch::viewAfterTheRun() {
    QFETCH(bool, loadedBefore);
    QFETCH(bool, shownBefore);
    QFETCH(bool, closeWhenDone);
    QFETCH(bool, show);
    QFETCH(bool, busReady);
    QFETCH(bool, loadedAfter);
    QFETCH(bool, shownAfter);
    const Codes slaves{sim::romCode(0x28, 1), sim::romCode(0x28, 2)};
    SearchBench bench;
    bench.addSlaves(slaves);
    // The fault is set or cleared in every row, so ready rows run with a clean device.
    bench.sim.device.setFault(DeviceFault::NoPresence, !busReady);
    if (loadedBefore) {
        bench.display.load();
        bench.display.closeWhenDoneChecked = closeWhenDone;
        bench.display.shown = shownBefore;
    }

    bench.search(show);

    QCOMPARE(bench.display.loaded, loadedAfter);
    QCOMPARE(bench.display.shown, shownAfter);
    // A view that stays after a complete search holds the last pass's 64 lines, the last code as
    // romId and every code found.
    if (loadedAfter && busReady) {
        // What stays in view: the last pass, the last code and every code found.
        const QStringList expected = ascendingOrder(slaves);
        QCOMPARE(bench.display.found, expected);
        QCOMPARE(bench.display.romId, expected.last());
        QCOMPARE(bench.display.log.count(QStringLiteral("\r\n")), 64);
    }
}

void TestRomSearch::tableStartsAfresh_data() {
    QTest::addColumn<bool>("busReady");
    QTest::newRow("complete search") << true;
    QTest::newRow("bus not ready") << false;
}

void TestRomSearch::tableStartsAfresh() {
    QFETCH(bool, busReady);
    const sim::RomCode code = sim::romCode(0x28, 0x77);
    SearchBench bench;
    bench.addSlaves({code});
    bench.sim.device.setFault(DeviceFault::NoPresence, !busReady);
    // Every column and the count start out wrong, to see the search clear them even when the bus
    // check fails.
    SlaveTable& table = bench.sim.table();
    for (SlaveTable::Column* column :
         {&table.SLAVE_ROM, &table.SLAVE_FAMILY, &table.SLAVE_SCRATCHPAD, &table.SLAVE_TEMPERATURE,
          &table.SLAVE_COMMENT})
        column->fill(QStringLiteral("old"));
    table.SLAVE_COUNT = 7;
    bench.display.load();
    bench.display.closeWhenDoneChecked = false;
    bench.display.log = QStringLiteral("old log\r\n");
    bench.display.found = QStringList{QStringLiteral("old")};

    bench.search();

    // With the bus not ready, nothing is found and the table is still emptied.
    const QStringList found = busReady ? QStringList{sim::romIdText(code)} : QStringList();
    QCOMPARE(bench.display.found, found);
    QCOMPARE(table.SLAVE_COUNT, qint64(found.size()));
    QCOMPARE(bench.rowsInUse(), found);
    QVERIFY(!bench.display.log.contains(QStringLiteral("old")));
    // The search leaves family, scratchpad, temperature and comment empty in every row, not only
    // in rows it stores a code in.
    for (const SlaveTable::Column* column : {&table.SLAVE_FAMILY, &table.SLAVE_SCRATCHPAD,
                                             &table.SLAVE_TEMPERATURE, &table.SLAVE_COMMENT})
        QVERIFY(std::all_of(column->begin(), column->end(),
                            [](const QString& text) { return text.isEmpty(); }));
}

namespace {

enum class SearchEnd { Complete, SlavesGone, ProgramEnding };

} // namespace

Q_DECLARE_METATYPE(SearchEnd)

void TestRomSearch::searchButtonsListTheLastSlaveToo_data() {
    QTest::addColumn<SearchEnd>("end");
    QTest::addColumn<int>("atFrame");
    QTest::addColumn<int>("renderings");
    QTest::addColumn<int>("listedLast"); // slaves the last rendering shows

    // searchAndListSlaves renders once more after the walk. When the search completes, that fourth
    // rendering shows all three slaves, where SEARCH_ROM's renderings stop at two.
    QTest::newRow("complete: the last rendering shows all three")
        << SearchEnd::Complete << 0 << 4 << 3;
    // Slaves gone at the second pass's SEARCH ROM: one rendering during the search, then one after
    // it that lists the slave found.
    QTest::newRow("aborted in the second pass: the slave found is listed")
        << SearchEnd::SlavesGone << passStartFrame(1) + 3 << 2 << 1;
    // Ending at bit 20 of pass 1 leaves only the rendering after pass 0, which lists no slave.
    QTest::newRow("program ending: nothing rendered after the search")
        << SearchEnd::ProgramEnding << readFrame(1, 20) << 1 << 0;
}

void TestRomSearch::searchButtonsListTheLastSlaveToo() {
    QFETCH(SearchEnd, end);
    QFETCH(int, atFrame);
    QFETCH(int, renderings);
    QFETCH(int, listedLast);
    const Codes slaves = threeBranchingSlaves();
    SearchBench bench;
    bench.addSlaves(slaves);
    bench.atFrame(atFrame, [&] {
        if (end == SearchEnd::SlavesGone)
            bench.sim.bus().clear();
        else if (end == SearchEnd::ProgramEnding)
            bench.sim.link().requestEnd();
    });

    searchAndListSlaves(bench.sim.station, bench.display, bench.renderer, false);

    QCOMPARE(bench.renderer.renderings.size(), renderings);
    QCOMPARE(bench.renderer.renderings.last(), ascendingOrder(slaves).mid(0, listedLast));
}

namespace {

// Renders as the main list would and changes the bus at the rendering that follows the pass
// numbered `beforePass` - 1: between two passes.
class BusChangingRenderer final : public SlaveListRenderer {
public:
    BusChangingRenderer(int beforePass, std::function<void()> change)
        : beforePass_(beforePass), change_(std::move(change)) {}

    // Renderings are counted from 1, and one follows each pass. With beforePass 2 the change runs
    // at the second rendering, after pass 1 and before pass 2. Nothing is drawn or recorded.
    void Command_REFRESH_Click() override {
        if (++renderings_ == beforePass_)
            change_();
    }

private:
    int beforePass_;
    std::function<void()> change_;
    // Renderings seen so far.
    int renderings_ = 0;
};

// What a search saw on a bus that changed between two passes.
struct ChangedSearch {
    // How SEARCH_ROM ended. The other fields are copied out of the bench and display before they
    // are destroyed.
    SearchWalkEnd end;
    QStringList found;
    QStringList rows;
    qint64 slaveCount;
    QStringList messages;
    QString log;
    bool loaded;
};

// Bench must provide bus(), station, table() and messages; the tests use SimStation and
// Ds2480bSimStation.
template <typename Bench>
ChangedSearch searchChangingBus(const Codes& slaves, int beforePass, const sim::RomCode& leaving,
                                const sim::RomCode& joining) {
    Bench bench;
    for (const sim::RomCode& code : slaves)
        bench.bus().addRomOnly(code);
    RecordingSearchDisplay display;
    // The change runs inside the rendering between two passes, so the next pass walks the changed
    // bus.
    BusChangingRenderer renderer(beforePass, [&] {
        if (leaving != sim::RomCode{})
            QVERIFY(bench.bus().remove(leaving));
        if (joining != sim::RomCode{})
            bench.bus().addRomOnly(joining);
    });
    const SearchWalkEnd end = SEARCH_ROM(bench.station, display, renderer, false);
    QStringList rows;
    for (const QString& rom : bench.table().SLAVE_ROM) {
        if (!rom.isEmpty())
            rows.append(rom);
    }
    return {end,         display.found, rows, bench.table().SLAVE_COUNT, bench.messages.texts,
            display.log, display.loaded};
}

} // namespace

void TestRomSearch::busChangingBetweenPassesListsEachSlaveOnce_data() {
    QTest::addColumn<bool>("ds2480b");
    QTest::addColumn<int>("beforePass");
    QTest::addColumn<sim::RomCode>("leaving"); // all zero: none
    QTest::addColumn<sim::RomCode>("joining"); // all zero: none
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("repeated"); // empty: the search completes without a word

    // Found in the order 4, 2, 1, 3: they branch at bits 8, 9 and 10 of the serial number.
    const auto slave = [](quint64 serial) { return sim::romCode(0x28, serial); };
    const auto ids = [&](std::initializer_list<quint64> serials) {
        QStringList texts;
        for (const quint64 serial : serials)
            texts.append(sim::romIdText(slave(serial)));
        return texts;
    };
    const sim::RomCode none{};
    // Each case runs against both station types; the suffix keeps the row names distinct.
    for (const bool ds2480b : {false, true}) {
        const QByteArray on = ds2480b ? " (DS2480B)" : " (bus interface)";
        // The branch pass 1 was to take leads to 4 alone, found again.
        QTest::newRow("the slave of pass 1 leaves before it" + on)
            << ds2480b << 1 << slave(2) << none << ids({4}) << ids({4})[0];
        // Branch 1 at bit 8 still leads to 3: the bus as it is now, nothing to tell.
        QTest::newRow("the slave of pass 2 leaves before it" + on)
            << ds2480b << 2 << slave(1) << none << ids({4, 2, 3}) << QString();
        // Slave 3 leaves before pass 3. That pass's branch at bit 9 now meets only slave 1, which
        // has 0 there, so 1 is found a second time.
        QTest::newRow("the slave of pass 3 leaves before it" + on)
            << ds2480b << 3 << slave(3) << none << ids({4, 2, 1}) << ids({1})[0];
        // Slave 4 leaving after it was found changes no later branch, so 2, 1 and 3 follow and 4
        // stays listed.
        QTest::newRow("a slave found before leaves: nothing to tell" + on)
            << ds2480b << 2 << slave(4) << none << ids({4, 2, 1, 3}) << QString();
        // Family 20h has 0 at bit 3, where every 28h agreed on 1: pass 1 takes that new branch's
        // 0 to the newcomer, and its 1 leads back to 4.
        QTest::newRow("a slave joins below the ones found" + on)
            << ds2480b << 1 << none << sim::romCode(0x20, 5)
            << QStringList{ids({4})[0], sim::romIdText(sim::romCode(0x20, 5))} << ids({4})[0];
        // 6 lies between 2 and 1, where the walk has been: the next search finds it.
        QTest::newRow("a slave joins where the walk has been: missed, nothing to tell" + on)
            << ds2480b << 2 << none << slave(6) << ids({4, 2, 1, 3}) << QString();
    }
}

void TestRomSearch::busChangingBetweenPassesListsEachSlaveOnce() {
    QFETCH(bool, ds2480b);
    QFETCH(int, beforePass);
    QFETCH(sim::RomCode, leaving);
    QFETCH(sim::RomCode, joining);
    QFETCH(QStringList, found);
    QFETCH(QString, repeated);
    const Codes slaves{sim::romCode(0x28, 1), sim::romCode(0x28, 2), sim::romCode(0x28, 3),
                       sim::romCode(0x28, 4)};

    // Same rows through either station type; only the interface between search and bus differs.
    const ChangedSearch search =
        ds2480b ? searchChangingBus<Ds2480bSimStation>(slaves, beforePass, leaving, joining)
                : searchChangingBus<SimStation>(slaves, beforePass, leaving, joining);

    QCOMPARE(search.found, found);
    QCOMPARE(search.rows, found);
    QCOMPARE(search.slaveCount, qint64(found.size()));
    // An empty repeated marks a search that either followed the change or missed it: it completes
    // with no message and no Bus line in the log.
    if (repeated.isEmpty()) {
        QCOMPARE(search.end, SearchWalkEnd::Complete);
        QVERIFY(search.messages.isEmpty());
        QVERIFY(!search.log.contains(QStringLiteral("Bus")));
        return;
    }
    const QString told =
        QStringLiteral("Bus hat sich während der Suche geändert: %1 zweimal gefunden")
            .arg(repeated);
    // A code found twice ends the walk with BusChanged and tells the user once, naming that code.
    QCOMPARE(search.end, SearchWalkEnd::BusChanged);
    QCOMPARE(search.messages, QStringList{told + QStringLiteral(". Bitte erneut suchen !")});
    // The repeating pass stays in view with the reason after it.
    const QStringList lines = search.log.split(QStringLiteral("\r\n"));
    // Splitting on CR LF gives 64 bit lines, the reason line, and an empty tail after the final CR
    // LF: 66 entries.
    QCOMPARE(lines.size(), 66);
    QVERIFY2(lines[63].startsWith(QStringLiteral("63  ")), qPrintable(lines[63]));
    QCOMPARE(lines[64], told);
    QVERIFY(lines[65].isEmpty());
    QVERIFY(search.loaded);
}

QTEST_GUILESS_MAIN(TestRomSearch)
#include "tst_rom_search.moc"
