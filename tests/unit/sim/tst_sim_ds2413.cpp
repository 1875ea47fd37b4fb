#include "SimulatedBench.h"

#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris::sim;
using quentaris::testing::bytesOf;
using quentaris::testing::SimulatedBench;

// The simulated DS2413 against its datasheet's byte sequences, driven frame by frame.
class TestSimDs2413 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pioAccessReadRepeatsTheSampledStatus();
    void pioAccessWriteConfirmsAndReadsBack_data();
    void pioAccessWriteConfirmsAndReadsBack();
    void damagedDataByteChangesNothing();
};

namespace {

void select(SimulatedBench& bench, quint8 command) {
    bench.reset();
    bench.writeByte(0xCC);
    bench.writeByte(command);
}

} // namespace

void TestSimDs2413::pioAccessReadRepeatsTheSampledStatus() {
    SimulatedBench bench;
    Ds2413& ds2413 = bench.device.bus().addDs2413(romCode(0x3A, 1));
    // Power-on: latches off, pins high; every byte until the reset is a fresh sample.
    select(bench, 0xF5);
    QCOMPARE(bench.readBytes(2), bytesOf({0x0F, 0x0F}));
    ds2413.setExternalLevel(1, false);
    QCOMPARE(bench.readBytes(1), bytesOf({0x4B}));
}

void TestSimDs2413::pioAccessWriteConfirmsAndReadsBack_data() {
    QTest::addColumn<quint8>("data");
    QTest::addColumn<quint8>("status");
    // Bits 0 and 1 are the latches of A and B; 0 turns the output on and pulls its pin low.
    QTest::newRow("A on") << quint8(0xFE) << quint8(0x3C);
    QTest::newRow("B on") << quint8(0xFD) << quint8(0xC3);
    QTest::newRow("both on") << quint8(0xFC) << quint8(0xF0);
    QTest::newRow("both off") << quint8(0xFF) << quint8(0x0F);
}

void TestSimDs2413::pioAccessWriteConfirmsAndReadsBack() {
    QFETCH(quint8, data);
    QFETCH(quint8, status);
    SimulatedBench bench;
    Ds2413& ds2413 = bench.device.bus().addDs2413(romCode(0x3A, 1));
    select(bench, 0x5A);
    bench.writeByte(data);
    bench.writeByte(static_cast<quint8>(~data));
    QCOMPARE(bench.readBytes(2), bytesOf({0xAA, status}));
    QCOMPARE(ds2413.latch(0), (data & 1) != 0);
    QCOMPARE(ds2413.latch(1), (data & 2) != 0);
    select(bench, 0xF5);
    QCOMPARE(bench.readBytes(1), bytesOf({status}));
}

void TestSimDs2413::damagedDataByteChangesNothing() {
    SimulatedBench bench;
    Ds2413& ds2413 = bench.device.bus().addDs2413(romCode(0x3A, 1));
    select(bench, 0x5A);
    bench.writeByte(0xFE);
    bench.writeByte(0x03); // not the inverse of FEh
    // No confirmation: the device waits for the next data byte and drives nothing.
    QCOMPARE(bench.readBytes(1), bytesOf({0xFF}));
    QVERIFY(ds2413.latch(0));
    QVERIFY(ds2413.latch(1));
}

QTEST_GUILESS_MAIN(TestSimDs2413)
#include "tst_sim_ds2413.moc"
