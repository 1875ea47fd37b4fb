#include "SimulatedBench.h"

#include <QTest>

using namespace quentaris::sim;
using quentaris::testing::bytesOf;
using quentaris::testing::SimulatedBench;

class SimBusInterfaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lettersAnswer_data();
    void lettersAnswer();
    void bytesOutsideAFrameAreIgnored();
    void frameSplitOverWritesIsOneFrame();
    void readSlotsFollowTheSlave();
    void framesAreRecordedInOrder();
    void hookCanEmptyTheBusInTheMiddleOfASearch();
    void silentDeviceAnswersNothingAndLeavesTheBus();
    void shortedLineReadsLowAndHidesSlaves();
    void noPresenceKeepsSlavesOffTheLine();
    void extraByteFollowsEveryAnswer();
    void pullingLowResetsTheSlaves();
};

void SimBusInterfaceTest::lettersAnswer_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("expected");
    QTest::newRow("V echoes") << int('V') << 0 << int('V');
    QTest::newRow("T line free") << int('T') << 0 << 1;
    QTest::newRow("P presence") << int('P') << 0 << 0;
    QTest::newRow("L pulls low") << int('L') << 0 << int('L');
    QTest::newRow("S strong power") << int('S') << 0 << int('S');
    QTest::newRow("I answers the bit written") << int('I') << 1 << 1;
    QTest::newRow("I takes bit 0 of the parameter") << int('I') << 0xFE << 0;
    QTest::newRow("W answers the byte") << int('W') << 0xA5 << 0xA5;
    QTest::newRow("D idle line reads 1") << int('D') << 0 << 1;
    QTest::newRow("Z idle line reads both 1") << int('Z') << 0 << 3;
    QTest::newRow("R idle line reads FF") << int('R') << 0 << 0xFF;
    QTest::newRow("lower-case letter is unknown") << int('v') << 0 << int('?');
    QTest::newRow("byte 80h is unknown") << 0x80 << 0 << int('?');
    QTest::newRow("zero is unknown") << 0 << 0 << int('?');
}

void SimBusInterfaceTest::lettersAnswer() {
    QFETCH(int, command);
    QFETCH(int, parameter);
    QFETCH(int, expected);
    SimulatedBench bench;
    bench.device.bus().addRomOnly(romCode(0x01, 1));
    QCOMPARE(bench.answer(static_cast<quint8>(command), static_cast<quint8>(parameter)), expected);
}

void SimBusInterfaceTest::bytesOutsideAFrameAreIgnored() {
    BusInterface device;
    // Noise, then a frame whose parameter is "*": the parameter does not start a new frame.
    QCOMPARE(device.receive(bytesOf({'V', 0x00, 0xFF, '*', 'W', '*', 'x', '*', 'V', 0})),
             bytesOf({'*', 'V'}));
    QCOMPARE(device.frames(), (QList<Frame>{{'W', '*'}, {'V', 0}}));
}

void SimBusInterfaceTest::frameSplitOverWritesIsOneFrame() {
    BusInterface device;
    QCOMPARE(device.receive("*"), QByteArray());
    QCOMPARE(device.receive("T"), QByteArray());
    QCOMPARE(device.receive(QByteArray(1, '\0')), bytesOf({1}));
}

void SimBusInterfaceTest::readSlotsFollowTheSlave() {
    SimulatedBench bench;
    // Family 05h: bits 0..7 are 1, 0, 1, 0, 0, 0, 0, 0.
    bench.device.bus().addRomOnly(romCode(0x05, 1));
    bench.reset();
    bench.writeByte(0x33);
    QCOMPARE(bench.answer('D'), 1);
    QCOMPARE(bench.answer('Z'), 2);
    // A write-1 slot is a read slot for the slave: it moves on to bit 3.
    bench.answer('I', 1);
    QCOMPARE(bench.answer('Z'), 0);
}

void SimBusInterfaceTest::framesAreRecordedInOrder() {
    SimulatedBench bench;
    bench.answer('V');
    bench.answer('W', 0xCC);
    bench.answer('I', 1);
    QCOMPARE(bench.device.frames(), (QList<Frame>{{'V', 0}, {'W', 0xCC}, {'I', 1}}));
    QCOMPARE(bench.device.commandLetters(), QByteArray("VWI"));
    bench.device.clearFrames();
    bench.answer('R');
    QCOMPARE(bench.device.commandLetters(), QByteArray("R"));
}

void SimBusInterfaceTest::hookCanEmptyTheBusInTheMiddleOfASearch() {
    SimulatedBench bench;
    const RomCode code = romCode(0x28, 1);
    bench.device.bus().addSensor(code, 20.0);
    int zCount = 0;
    bench.device.onFrame = [&](const Frame& frame) {
        if (frame.command == 'Z' && ++zCount == 3)
            bench.device.bus().clear();
    };
    bench.reset();
    bench.writeByte(0xF0);
    for (int bit = 0; bit < 2; ++bit) {
        QCOMPARE(bench.answer('Z'), (code[0] >> bit) & 1 ? 1 : 2);
        bench.answer('I', (code[0] >> bit) & 1);
    }
    // The hook runs before the frame: the third Z already finds the bus empty.
    QCOMPARE(bench.answer('Z'), 3);
}

void SimBusInterfaceTest::silentDeviceAnswersNothingAndLeavesTheBus() {
    SimulatedBench bench;
    const RomCode code = romCode(0x01, 1);
    bench.device.bus().addRomOnly(code);
    bench.reset();
    bench.device.setFault(DeviceFault::Silent, true);
    QCOMPARE(bench.exchange('V'), QByteArray());
    QCOMPARE(bench.exchange('W', 0x33), QByteArray());
    QCOMPARE(bench.device.commandLetters(), QByteArray("PVW"));
    bench.device.setFault(DeviceFault::Silent, false);
    // The READ ROM sent while silent never reached the slave.
    bench.writeByte(0x33);
    QCOMPARE(bench.readBytes(8), bytesOf(code));
}

void SimBusInterfaceTest::shortedLineReadsLowAndHidesSlaves() {
    SimulatedBench bench;
    const RomCode code = romCode(0x01, 1);
    bench.device.bus().addRomOnly(code);
    bench.reset();
    bench.writeByte(0x33);
    bench.device.setFault(DeviceFault::Shorted, true);
    QCOMPARE(bench.answer('V'), int('V'));
    QCOMPARE(bench.answer('T'), 0);
    QCOMPARE(bench.answer('P'), 0);
    QCOMPARE(bench.answer('D'), 0);
    QCOMPARE(bench.answer('Z'), 0);
    QCOMPARE(bench.answer('R'), 0);
    bench.device.setFault(DeviceFault::Shorted, false);
    // The slave saw neither the reset nor the slots: it still sends its code from bit 0.
    QCOMPARE(bench.readBytes(8), bytesOf(code));
}

void SimBusInterfaceTest::noPresenceKeepsSlavesOffTheLine() {
    SimulatedBench bench;
    bench.device.bus().addRomOnly(romCode(0x01, 1));
    bench.device.setFault(DeviceFault::NoPresence, true);
    QCOMPARE(bench.answer('T'), 1);
    QCOMPARE(bench.answer('P'), 1);
    bench.writeByte(0x33);
    QCOMPARE(bench.answer('R'), 0xFF);
    QCOMPARE(bench.answer('Z'), 3);
    bench.device.setFault(DeviceFault::NoPresence, false);
    QCOMPARE(bench.answer('P'), 0);
}

void SimBusInterfaceTest::extraByteFollowsEveryAnswer() {
    SimulatedBench bench;
    bench.device.setFault(DeviceFault::ExtraByte, true);
    QCOMPARE(bench.exchange('V'), bytesOf({'V', BusInterface::kExtraByte}));
    QCOMPARE(bench.exchange('P'), bytesOf({1, BusInterface::kExtraByte}));
}

void SimBusInterfaceTest::pullingLowResetsTheSlaves() {
    SimulatedBench bench;
    const RomCode code = romCode(0x01, 1);
    bench.device.bus().addRomOnly(code);
    bench.reset();
    bench.writeByte(0x33);
    bench.readBytes(3);
    QCOMPARE(bench.answer('L'), int('L'));
    QCOMPARE(bench.answer('S'), int('S'));
    bench.writeByte(0x33);
    QCOMPARE(bench.readBytes(8), bytesOf(code));
}

QTEST_GUILESS_MAIN(SimBusInterfaceTest)
#include "tst_sim_bus_interface.moc"
