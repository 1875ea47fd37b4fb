#include "SimStation.h"
#include "sim/RomCode.h"
#include "switches/Ds2413Switch.h"

#include <QTest>
#include <algorithm>

using namespace quentaris;
using namespace quentaris::testing;

Q_DECLARE_METATYPE(std::optional<quentaris::Ds2413State>)

namespace {

// One DS2413 on the simulated bus interface.
struct SwitchBench {
    SimStation sim;
    const sim::RomCode rom = sim::romCode(0x3A, 0x2413);
    sim::Ds2413& device = sim.bus().addDs2413(rom);
    const QString romId = sim::romIdText(rom);

    // The PIO ACCESS WRITEs that went on the bus.
    qsizetype writes() const {
        return std::ranges::count(sim.device.frames(), sim::Frame{'W', 0x5A});
    }
};

Ds2413State state(bool onA, bool onB, bool highA, bool highB) {
    return {{onA, onB}, {highA, highB}};
}

} // namespace

class TestDs2413Switch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusByteIsChecked_data();
    void statusByteIsChecked();
    void readGivesOutputsAndSensedPins();
    void aDamagedStatusIsReadOnceMore();
    void switchingChangesOneOutputAndConfirms_data();
    void switchingChangesOneOutputAndConfirms();
    void anUnconfirmedWriteIsTriedOnceMore_data();
    void anUnconfirmedWriteIsTriedOnceMore();
    void aSlaveThatIsNoDs2413IsNotWritten();
};

void TestDs2413Switch::statusByteIsChecked_data() {
    QTest::addColumn<quint8>("byte");
    QTest::addColumn<std::optional<Ds2413State>>("expected");
    QTest::newRow("power-on") << quint8(0x0F) << std::optional(state(false, false, true, true));
    QTest::newRow("A on") << quint8(0x3C) << std::optional(state(true, false, false, true));
    QTest::newRow("B on, A pulled low outside")
        << quint8(0xD2) << std::optional(state(false, true, false, false));
    QTest::newRow("a bit lost") << quint8(0x1F) << std::optional<Ds2413State>();
    QTest::newRow("nobody answered") << quint8(0xFF) << std::optional<Ds2413State>();
    QTest::newRow("all low") << quint8(0x00) << std::optional<Ds2413State>();
    // Each bit, in either channel's half, lost on its own from a byte that passes.
    for (int bit = 0; bit < 8; ++bit) {
        QTest::addRow("A on, bit %d lost", bit)
            << quint8(0x3C ^ (1u << bit)) << std::optional<Ds2413State>();
    }
}

void TestDs2413Switch::statusByteIsChecked() {
    QFETCH(quint8, byte);
    QFETCH(std::optional<Ds2413State>, expected);
    QCOMPARE(ds2413StateOf(byte), expected);
}

void TestDs2413Switch::readGivesOutputsAndSensedPins() {
    SwitchBench bench;
    bench.device.setExternalLevel(1, false);
    QCOMPARE(readDs2413(bench.sim.station, bench.romId), state(false, false, true, false));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestDs2413Switch::aDamagedStatusIsReadOnceMore() {
    SwitchBench bench;
    bench.device.damageStatusBytes(1);
    QCOMPARE(readDs2413(bench.sim.station, bench.romId), state(false, false, true, true));
    bench.device.damageStatusBytes(2);
    QCOMPARE(readDs2413(bench.sim.station, bench.romId), std::nullopt);
    bench.device.damageStatusBytes(2);
    const SwitchOutcome outcome = switchDs2413(bench.sim.station, bench.romId, 0, true);
    QCOMPARE(outcome.result, SwitchResult::Unreadable);
    QCOMPARE(bench.writes(), 0);
    QVERIFY(bench.device.latch(0));
}

void TestDs2413Switch::switchingChangesOneOutputAndConfirms_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("damagedReadBack");
    QTest::newRow("A on") << 0 << true << false;
    QTest::newRow("B on") << 1 << true << false;
    QTest::newRow("A off") << 0 << false << false;
    // The status byte after AAh fails its check: PIO ACCESS READ tells the new state instead.
    QTest::newRow("A on, read-back damaged") << 0 << true << true;
}

void TestDs2413Switch::switchingChangesOneOutputAndConfirms() {
    QFETCH(int, channel);
    QFETCH(bool, on);
    QFETCH(bool, damagedReadBack);
    SwitchBench bench;
    // The other output is on before and must stay on.
    const int other = 1 - channel;
    QCOMPARE(switchDs2413(bench.sim.station, bench.romId, other, true).result, SwitchResult::Done);
    // The status read before the write passes; the one after the confirmation does not.
    if (damagedReadBack)
        bench.device.damageStatusBytes(1, 1);
    const SwitchOutcome outcome = switchDs2413(bench.sim.station, bench.romId, channel, on);
    QCOMPARE(outcome.result, SwitchResult::Done);
    QVERIFY(outcome.state);
    QCOMPARE(outcome.state->outputOn[channel], on);
    QCOMPARE(outcome.state->outputOn[other], true);
    QCOMPARE(bench.device.latch(channel), !on);
    QCOMPARE(bench.device.latch(other), false);
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestDs2413Switch::anUnconfirmedWriteIsTriedOnceMore_data() {
    QTest::addColumn<int>("lost");
    QTest::addColumn<SwitchResult>("result");
    QTest::newRow("one AAh lost") << 1 << SwitchResult::Done;
    // The output did change, but the device never said so: the user is told, with the state.
    QTest::newRow("both AAh lost") << 2 << SwitchResult::NotTaken;
}

void TestDs2413Switch::anUnconfirmedWriteIsTriedOnceMore() {
    QFETCH(int, lost);
    QFETCH(SwitchResult, result);
    SwitchBench bench;
    bench.device.loseConfirmations(lost);
    const SwitchOutcome outcome = switchDs2413(bench.sim.station, bench.romId, 1, true);
    QCOMPARE(outcome.result, result);
    QCOMPARE(bench.writes(), 2);
    QCOMPARE(outcome.state, state(false, true, true, false));
}

void TestDs2413Switch::aSlaveThatIsNoDs2413IsNotWritten() {
    SwitchBench bench;
    const QString absent = sim::romIdText(sim::romCode(0x3A, 0x999));
    QCOMPARE(readDs2413(bench.sim.station, absent), std::nullopt);
    const SwitchOutcome outcome = switchDs2413(bench.sim.station, absent, 0, true);
    QCOMPARE(outcome.result, SwitchResult::Unreadable);
    QCOMPARE(bench.writes(), 0);
    QVERIFY(bench.device.latch(0));
}

QTEST_GUILESS_MAIN(TestDs2413Switch)
#include "tst_ds2413_switch.moc"
