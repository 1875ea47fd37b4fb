#include "SimulatedBench.h"

#include "sim/Crc8.h"

#include <QTest>

using namespace quentaris::sim;
using quentaris::testing::bytesOf;
using quentaris::testing::SimulatedBench;

namespace {

constexpr quint8 kReadRom = 0x33;
constexpr quint8 kSkipRom = 0xCC;
constexpr quint8 kSearchRom = 0xF0;
constexpr quint8 kAlarmSearch = 0xEC;

bool bitOf(const RomCode& code, int index) {
    return ((code[index / 8] >> (index % 8)) & 1) != 0;
}

// A plain depth-first walk (branch 0 first), as a bus master does it with Z and I.
QList<RomCode> searchAll(SimulatedBench& bench, quint8 command) {
    QList<RomCode> found;
    int lastDiscrepancy = -1;
    RomCode previous{};
    do {
        if (bench.reset() != 0)
            break;
        bench.writeByte(command);
        RomCode code{};
        int discrepancy = -1;
        for (int bit = 0; bit < 64; ++bit) {
            const int slots = bench.answer('Z');
            if (slots == 3)
                return found;
            bool direction = (slots & 1) != 0;
            if (slots == 0) {
                direction = bit < lastDiscrepancy ? bitOf(previous, bit) : bit == lastDiscrepancy;
                if (!direction)
                    discrepancy = bit;
            }
            bench.answer('I', direction ? 1 : 0);
            if (direction)
                code[bit / 8] |= static_cast<quint8>(1u << (bit % 8));
        }
        found.append(code);
        previous = code;
        lastDiscrepancy = discrepancy;
    } while (lastDiscrepancy >= 0);
    return found;
}

} // namespace

class SimRomCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presenceNeedsAtLeastOneSlave();
    void readRomGivesTheCodeOfOneSlave();
    void readRomOfTwoSlavesIsTheirWiredAnd();
    void slaveAddedAfterTheResetWaitsForTheNext();
    void searchOffersBitAndComplementAndDropsTheOtherWay();
    void searchFindsInReferenceOrder();
    void alarmSearchTakesOnlySensorsInAlarm();
    void matchRomSelectsExactlyOneSensor();
    void matchRomOfAnAbsentCodeSelectsNobody();
    void unknownRomCommandSilencesSlavesUntilReset();
    void damagedCodeFailsTheCheckInEveryRomCommand_data();
    void damagedCodeFailsTheCheckInEveryRomCommand();
    void damagedSlaveAnswersMatchRomOfTheDamagedCodeOnly();
};

void SimRomCommandsTest::presenceNeedsAtLeastOneSlave() {
    SimulatedBench bench;
    QCOMPARE(bench.reset(), 1);
    bench.device.bus().addRomOnly(romCode(0x01, 7));
    QCOMPARE(bench.reset(), 0);
}

void SimRomCommandsTest::readRomGivesTheCodeOfOneSlave() {
    SimulatedBench bench;
    const RomCode code = romCode(0x28, 0x0000057466DC);
    bench.device.bus().addSensor(code, 21.0);
    QCOMPARE(bench.reset(), 0);
    bench.writeByte(kReadRom);
    QCOMPARE(bench.readBytes(8), bytesOf(code));
    // After the 64 bits the slave waits for a function command and sends nothing more.
    QCOMPARE(bench.readByte(), 0xFF);
}

void SimRomCommandsTest::readRomOfTwoSlavesIsTheirWiredAnd() {
    SimulatedBench bench;
    const RomCode first = romCode(0x28, 0x0F0F);
    const RomCode second = romCode(0x01, 0x3355);
    bench.device.bus().addSensor(first, 21.0);
    bench.device.bus().addRomOnly(second);
    QByteArray expected;
    for (int i = 0; i < 8; ++i)
        expected += static_cast<char>(first[i] & second[i]);
    bench.reset();
    bench.writeByte(kReadRom);
    QCOMPARE(bench.readBytes(8), expected);
}

void SimRomCommandsTest::slaveAddedAfterTheResetWaitsForTheNext() {
    SimulatedBench bench;
    bench.device.bus().addRomOnly(romCode(0x01, 1));
    bench.reset();
    const RomCode late = romCode(0x01, 2);
    bench.device.bus().addRomOnly(late);
    bench.writeByte(kSkipRom);
    bench.reset();
    bench.device.bus().remove(romCode(0x01, 1));
    bench.writeByte(kReadRom);
    QCOMPARE(bench.readBytes(8), bytesOf(late));
}

void SimRomCommandsTest::searchOffersBitAndComplementAndDropsTheOtherWay() {
    SimulatedBench bench;
    // Serial byte 1 is 01h and 02h: bits 0..7 agree, bit 8 is 1 for `one` and 0 for `two`.
    const RomCode one = romCode(0x28, 1);
    const RomCode two = romCode(0x28, 2);
    bench.device.bus().addSensor(one, 20.0);
    bench.device.bus().addSensor(two, 20.0);
    // Thresholds only `two` holds: its scratchpad read alone differs from `one`'s and from both.
    bench.reset();
    bench.matchRom(two);
    bench.writeByte(0x4E);
    for (const quint8 byte : {0x55, 0x2A, 0x7F})
        bench.writeByte(byte);
    QCOMPARE(bench.reset(), 0);
    bench.writeByte(kSearchRom);
    for (int bit = 0; bit < 8; ++bit) {
        // Agreement: the first slot is the bit, the second its complement.
        QCOMPARE(bench.answer('Z'), bitOf(one, bit) ? 1 : 2);
        bench.answer('I', bitOf(one, bit));
    }
    QCOMPARE(bench.answer('Z'), 0);
    bench.answer('I', 0);
    // Only `two` is left: every following pair shows its bits alone.
    for (int bit = 9; bit < 64; ++bit) {
        QCOMPARE(bench.answer('Z'), bitOf(two, bit) ? 1 : 2);
        bench.answer('I', bitOf(two, bit));
    }
    // Selected: it takes READ SCRATCHPAD alone.
    bench.writeByte(0xBE);
    QCOMPARE(bench.readBytes(9), bytesOf(bench.device.bus().sensor(two)->scratchpad()));

    // A direction nobody has leaves nobody: both slots read 1.
    bench.reset();
    bench.writeByte(kSearchRom);
    QCOMPARE(bench.answer('Z'), 2);
    bench.answer('I', 1);
    QCOMPARE(bench.answer('Z'), 3);
}

void SimRomCommandsTest::searchFindsInReferenceOrder() {
    SimulatedBench bench;
    // First eight bits on the bus, bit 0 first: 00110101, 10101010, 11110101, 00010001.
    const RomCode rom1 = romCode(0xAC, 0x42);
    const RomCode rom2 = romCode(0x55, 0x42);
    const RomCode rom3 = romCode(0xAF, 0x42);
    const RomCode rom4 = romCode(0x88, 0x42);
    for (const RomCode& code : {rom1, rom2, rom3, rom4})
        bench.device.bus().addRomOnly(code);
    QCOMPARE(searchAll(bench, kSearchRom), (QList<RomCode>{rom4, rom1, rom2, rom3}));
}

void SimRomCommandsTest::alarmSearchTakesOnlySensorsInAlarm() {
    SimulatedBench bench;
    OneWireBus& bus = bench.device.bus();
    const RomCode hot = romCode(0x28, 1);
    const RomCode mild = romCode(0x22, 2);
    const RomCode atLow = romCode(0x10, 3);
    bus.addSensor(hot, 30.5);
    bus.addSensor(mild, 20.0);
    bus.addSensor(atLow, 10.0);
    bus.addRomOnly(romCode(0x01, 4));
    // Nothing converted yet: nobody is in alarm.
    QCOMPARE(searchAll(bench, kAlarmSearch), QList<RomCode>());

    // TH 30 degC, TL 10 degC on every sensor, then convert.
    bench.reset();
    bench.writeByte(kSkipRom);
    bench.writeByte(0x4E);
    for (const quint8 byte : {30, 10, 0x7F})
        bench.writeByte(byte);
    bench.reset();
    bench.writeByte(kSkipRom);
    bench.writeByte(0x44);
    QCOMPARE(searchAll(bench, kAlarmSearch), (QList<RomCode>{atLow, hot}));
    QCOMPARE(searchAll(bench, kSearchRom).size(), 4);
}

void SimRomCommandsTest::matchRomSelectsExactlyOneSensor() {
    SimulatedBench bench;
    OneWireBus& bus = bench.device.bus();
    bus.addSensor(romCode(0x28, 1), 21.5);
    const RomCode chosen = romCode(0x28, 2);
    bus.addSensor(chosen, -10.125);
    bus.addSensor(romCode(0x10, 3), 25.0);
    bench.reset();
    bench.writeByte(kSkipRom);
    bench.writeByte(0x44);

    bench.reset();
    bench.matchRom(chosen);
    bench.writeByte(0xBE);
    const QByteArray pad = bench.readBytes(9);
    QCOMPARE(pad.left(2), bytesOf({0x5E, 0xFF}));
    const auto* data = reinterpret_cast<const quint8*>(pad.constData());
    QCOMPARE(crc8({data, 8}), static_cast<quint8>(pad[8]));
    QCOMPARE(pad, bytesOf(bus.sensor(chosen)->scratchpad()));
}

void SimRomCommandsTest::matchRomOfAnAbsentCodeSelectsNobody() {
    SimulatedBench bench;
    bench.device.bus().addSensor(romCode(0x28, 1), 21.5);
    bench.device.bus().addSensor(romCode(0x28, 2), 22.5);
    bench.reset();
    bench.matchRom(romCode(0x28, 3));
    bench.writeByte(0xBE);
    QCOMPARE(bench.readBytes(9), QByteArray(9, '\xFF'));
}

void SimRomCommandsTest::unknownRomCommandSilencesSlavesUntilReset() {
    SimulatedBench bench;
    const RomCode code = romCode(0x01, 5);
    bench.device.bus().addRomOnly(code);
    bench.reset();
    bench.writeByte(0x0F);
    bench.writeByte(kReadRom);
    QCOMPARE(bench.readByte(), 0xFF);
    bench.reset();
    bench.writeByte(kReadRom);
    QCOMPARE(bench.readBytes(8), bytesOf(code));
}

void SimRomCommandsTest::damagedCodeFailsTheCheckInEveryRomCommand_data() {
    QTest::addColumn<RomCode>("own");
    QTest::addColumn<quint8>("command");
    const RomCode sensor = romCode(0x28, 0x0000057466DC);
    QTest::newRow("READ ROM") << sensor << kReadRom;
    QTest::newRow("SEARCH ROM") << sensor << kSearchRom;
    QTest::newRow("ALARM SEARCH") << sensor << kAlarmSearch;
    QTest::newRow("SEARCH ROM of a ROM-only slave") << romCode(0x01, 0x3355) << kSearchRom;
    RomCode givenWrong = sensor;
    givenWrong[7] ^= Slave::kCheckByteDamage;
    QTest::newRow("a code given with this wrong byte stays wrong") << givenWrong << kReadRom;
}

void SimRomCommandsTest::damagedCodeFailsTheCheckInEveryRomCommand() {
    QFETCH(RomCode, own);
    QFETCH(quint8, command);
    SimulatedBench bench;
    OneWireBus& bus = bench.device.bus();
    Slave& slave = isTemperatureFamily(own[0]) ? bus.addSensor(own, 80.0) : bus.addRomOnly(own);
    slave.setRomCrcDamaged(true);
    // 80 degC is above the factory TH of 75 degC: the conversion puts the sensor in alarm.
    bench.reset();
    bench.writeByte(kSkipRom);
    bench.writeByte(0x44);

    RomCode seen{};
    if (command == kReadRom) {
        bench.reset();
        bench.writeByte(kReadRom);
        const QByteArray bytes = bench.readBytes(8);
        std::copy(bytes.begin(), bytes.end(), seen.begin());
    } else {
        const QList<RomCode> found = searchAll(bench, command);
        QCOMPARE(found.size(), 1);
        seen = found[0];
    }
    QCOMPARE(seen, slave.busRom());
    QCOMPARE(bytesOf(seen).left(7), bytesOf(own).left(7));
    QVERIFY(crc8(seen) != 0);
}

void SimRomCommandsTest::damagedSlaveAnswersMatchRomOfTheDamagedCodeOnly() {
    SimulatedBench bench;
    const RomCode own = romCode(0x28, 2);
    TemperatureSensor& sensor = bench.device.bus().addSensor(own, 21.5);
    bench.device.bus().addSensor(romCode(0x28, 1), 22.5);
    const auto readAfterMatch = [&](const RomCode& code) {
        bench.reset();
        bench.matchRom(code);
        bench.writeByte(0xBE);
        return bench.readBytes(9);
    };
    const QByteArray pad = bytesOf(sensor.scratchpad());

    sensor.setRomCrcDamaged(true);
    const RomCode damaged = sensor.busRom();
    QVERIFY(damaged != own);
    QCOMPARE(readAfterMatch(own), QByteArray(9, '\xFF'));
    QCOMPARE(readAfterMatch(damaged), pad);

    sensor.setRomCrcDamaged(false);
    QCOMPARE(sensor.busRom(), own);
    QCOMPARE(readAfterMatch(damaged), QByteArray(9, '\xFF'));
    QCOMPARE(readAfterMatch(own), pad);
}

QTEST_GUILESS_MAIN(SimRomCommandsTest)
#include "tst_sim_rom_commands.moc"
