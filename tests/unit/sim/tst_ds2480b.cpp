#include "SimulatedBench.h"

#include "link/Ds2480bCommands.h"
#include "sim/Ds2480b.h"

#include <QTest>

using namespace quentaris::sim;
using namespace std::chrono_literals;
using quentaris::testing::bytesOf;
namespace cmd = quentaris::ds2480b;

namespace {

constexpr quint8 kTiming = cmd::kReset;
constexpr quint8 kPresence = 0xCD;
constexpr quint8 kNoPresence = 0xCF;
constexpr quint8 kShorted = 0xCC;
constexpr quint8 kConvertT = 0x44;
constexpr quint8 kSkipRom = 0xCC;
constexpr quint8 kReadScratchpad = 0xBE;

// Past the timing byte, in command mode.
QByteArray calibrated(Ds2480b& device, const QByteArray& bytes) {
    return device.receive(QByteArray(1, static_cast<char>(kTiming)) + bytes);
}

QByteArray repeated(quint8 byte, int count) {
    return QByteArray(count, static_cast<char>(byte));
}

// The ROM codes the search accelerator finds, pass after pass, choosing 0 at every new
// disagreement as the datasheet's procedure does.
QList<RomCode> acceleratedSearch(Ds2480b& device) {
    QList<RomCode> found;
    std::array<bool, 64> path{};
    for (int pass = 0; pass < 64; ++pass) {
        QByteArray request(16, 0);
        for (int bit = 0; bit < 64; ++bit) {
            if (path[bit])
                request[bit / 4] = static_cast<char>(request[bit / 4] | (2 << (2 * (bit % 4))));
        }
        const QByteArray answer =
            device.receive(bytesOf({cmd::kReset, cmd::kDataMode, 0xF0, cmd::kCommandMode,
                                    cmd::kSearchAcceleratorOn, cmd::kDataMode}) +
                           request + bytesOf({cmd::kCommandMode, cmd::kSearchAcceleratorOff}));
        if (answer.size() != 18)
            return {};
        RomCode rom{};
        int branch = -1;
        for (int bit = 0; bit < 64; ++bit) {
            const int pair = (static_cast<quint8>(answer[2 + bit / 4]) >> (2 * (bit % 4))) & 3;
            const bool discrepancy = (pair & 1) != 0;
            const bool taken = (pair & 2) != 0;
            if (taken)
                rom[bit / 8] |= static_cast<quint8>(1u << (bit % 8));
            path[bit] = taken;
            // The highest disagreement where 0 was taken is where the next pass goes on.
            if (discrepancy && !taken)
                branch = bit;
        }
        found.append(rom);
        if (branch < 0)
            return found;
        path[branch] = true;
        std::fill(path.begin() + branch + 1, path.end(), false);
    }
    return found;
}

} // namespace

class Ds2480bTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timingByteIsNotAnswered_data();
    void timingByteIsNotAnswered();
    void resetAnswers_data();
    void resetAnswers();
    void singleBits_data();
    void singleBits();
    void configuration_data();
    void configuration();
    void dataModeRoundTrip();
    void commandModeByteInDataModeIsDoubled();
    void parasiteSensorNeedsTheStrongPullUp_data();
    void parasiteSensorNeedsTheStrongPullUp();
    void searchAcceleratorFindsTheReferenceOrder();
    void searchAcceleratorAsTheDatasheetShowsIt_data();
    void searchAcceleratorAsTheDatasheetShowsIt();
    void rateCommand_data();
    void rateCommand();
    void faults_data();
    void faults();
    void busTime_data();
    void busTime();
    void pacingPipelinesBytes();
    void pacingFollowsTheRate();
};

void Ds2480bTest::timingByteIsNotAnswered_data() {
    QTest::addColumn<bool>("breakFirst");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("after power-up") << false << bytesOf({kPresence});
    QTest::newRow("after a break, in data mode before") << true << bytesOf({kPresence});
}

void Ds2480bTest::timingByteIsNotAnswered() {
    QFETCH(bool, breakFirst);
    QFETCH(QByteArray, answer);
    VirtualClock clock;
    Ds2480b device;
    device.bus().addSensor(romCode(0x28, 1), 20.0);
    SimulatedPort port(device, clock);
    QVERIFY(port.open());
    if (breakFirst) {
        port.write(bytesOf({kTiming, cmd::kDataMode}));
        port.flush();
        QVERIFY(device.dataMode());
        QVERIFY(port.sendBreak());
        QVERIFY(!device.dataMode());
    }
    port.write(bytesOf({kTiming, cmd::kReset}));
    port.flush();
    QCOMPARE(port.read(), answer);
}

void Ds2480bTest::resetAnswers_data() {
    QTest::addColumn<quint8>("code");
    QTest::addColumn<int>("slaves");
    QTest::addColumn<std::optional<DeviceFault>>("fault");
    QTest::addColumn<quint8>("answer");
    QTest::newRow("regular, presence")
        << quint8(0xC1) << 2 << std::optional<DeviceFault>() << kPresence;
    QTest::newRow("flexible, presence")
        << quint8(0xC5) << 1 << std::optional<DeviceFault>() << kPresence;
    QTest::newRow("overdrive, presence")
        << quint8(0xC9) << 1 << std::optional<DeviceFault>() << kPresence;
    QTest::newRow("no slaves") << quint8(0xC1) << 0 << std::optional<DeviceFault>() << kNoPresence;
    QTest::newRow("no presence fault")
        << quint8(0xC5) << 2 << std::optional(DeviceFault::NoPresence) << kNoPresence;
    QTest::newRow("shorted") << quint8(0xC1) << 2 << std::optional(DeviceFault::Shorted)
                             << kShorted;
}

void Ds2480bTest::resetAnswers() {
    QFETCH(quint8, code);
    QFETCH(int, slaves);
    QFETCH(std::optional<DeviceFault>, fault);
    QFETCH(quint8, answer);
    Ds2480b device;
    for (int i = 0; i < slaves; ++i)
        device.bus().addSensor(romCode(0x28, i + 1), 20.0);
    if (fault)
        device.setFault(*fault, true);
    const QByteArray reply = calibrated(device, bytesOf({code}));
    QCOMPARE(reply, bytesOf({answer}));
    QCOMPARE(quint8(reply[0] & cmd::kResetResponseMask), cmd::kResetResponse);
    QCOMPARE(quint8(reply[0] & cmd::kChipRevisionMask), cmd::kChipRevision);
}

void Ds2480bTest::singleBits_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("shorted");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("read slot, line high") << bytesOf({0x91}) << false << bytesOf({0x93});
    QTest::newRow("read slot, shorted") << bytesOf({0x91}) << true << bytesOf({0x90});
    QTest::newRow("write 0") << bytesOf({0x81}) << false << bytesOf({0x80});
    QTest::newRow("flexible speed") << bytesOf({0x95}) << false << bytesOf({0x97});
    QTest::newRow("strong pull-up for its duration")
        << bytesOf({0x93}) << false << bytesOf({0x93, cmd::kPulseResponse});
    QTest::newRow("strong pull-up until terminated")
        << bytesOf({cmd::writeParameter(cmd::kParameterStrongPullUpDuration, cmd::kPullUpInfinite),
                    0x93, cmd::kPulseTermination})
        << false << bytesOf({0x3E, 0x93, cmd::kPulseResponse});
    QTest::newRow("termination without a pulse")
        << bytesOf({cmd::kPulseTermination}) << false << QByteArray();
}

void Ds2480bTest::singleBits() {
    QFETCH(QByteArray, sent);
    QFETCH(bool, shorted);
    QFETCH(QByteArray, answer);
    Ds2480b device;
    device.setFault(DeviceFault::Shorted, shorted);
    QCOMPARE(calibrated(device, sent), answer);
    QVERIFY(!device.pullUpHeld());
}

void Ds2480bTest::configuration_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<quint8>("strongPullUp");
    QTest::newRow("a driver's detection: three writes, baud 9600, a read slot")
        << bytesOf({0x17, 0x45, 0x5B, 0x0F, 0x91}) << bytesOf({0x16, 0x44, 0x5A, 0x00, 0x93})
        << quint8(4);
    QTest::newRow("power-on pull-up duration 524 ms")
        << bytesOf({cmd::readParameter(cmd::kParameterStrongPullUpDuration)}) << bytesOf({0x08})
        << quint8(4);
    QTest::newRow("pull-up duration written and read back")
        << bytesOf({0x3B, cmd::readParameter(cmd::kParameterStrongPullUpDuration)})
        << bytesOf({0x3A, 0x0A}) << quint8(5);
    QTest::newRow("every parameter kept")
        << bytesOf({0x13, 0x25, 0x37, 0x49, 0x5B, 0x6D, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D})
        << bytesOf({0x12, 0x24, 0x36, 0x48, 0x5A, 0x6C, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C})
        << quint8(3);
}

void Ds2480bTest::configuration() {
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    QFETCH(quint8, strongPullUp);
    Ds2480b device;
    QCOMPARE(calibrated(device, sent), answer);
    QCOMPARE(device.parameter(cmd::kParameterStrongPullUpDuration), strongPullUp);
    QCOMPARE(device.baudRate(), 9600);
}

void Ds2480bTest::dataModeRoundTrip() {
    Ds2480b device;
    const RomCode rom = romCode(0x28, 0x0102030405);
    device.bus().addSensor(rom, 20.0);
    const QByteArray reply =
        calibrated(device, bytesOf({cmd::kReset, cmd::kDataMode, 0x33}) + repeated(0xFF, 8) +
                               bytesOf({cmd::kCommandMode, cmd::kReset}));
    QCOMPARE(reply, bytesOf({kPresence, 0x33}) + bytesOf(rom) + bytesOf({kPresence}));
    QVERIFY(!device.dataMode());
}

void Ds2480bTest::commandModeByteInDataModeIsDoubled() {
    Ds2480b device;
    TemperatureSensor& sensor = device.bus().addSensor(romCode(0x28, 1), 20.0);
    // WRITE SCRATCHPAD with TH = E3h: sent twice, it reaches the sensor once.
    const QByteArray written = calibrated(
        device, bytesOf({cmd::kReset, cmd::kDataMode, kSkipRom, 0x4E, cmd::kCommandMode,
                         cmd::kCommandMode, 0x46, 0x7F, cmd::kCommandMode, cmd::kReset}));
    QCOMPARE(written, bytesOf({kPresence, kSkipRom, 0x4E, 0xE3, 0x46, 0x7F, kPresence}));
    QCOMPARE(sensor.scratchpad()[2], quint8(0xE3));
    QCOMPARE(sensor.scratchpad()[3], quint8(0x46));
}

void Ds2480bTest::parasiteSensorNeedsTheStrongPullUp_data() {
    QTest::addColumn<QByteArray>("convert");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("converted");
    QTest::newRow("armed pull-up after the byte")
        << bytesOf({cmd::kPulseStrongPullUpArmed, cmd::kDataMode, kSkipRom, kConvertT,
                    cmd::kCommandMode, cmd::kPulseStrongPullUp})
        << bytesOf({cmd::kPulseResponse, kSkipRom, kConvertT, cmd::kPulseResponse}) << true;
    // The command's last bit as a single bit with the pull-up, held until terminated.
    QTest::newRow("single bit with pull-up")
        << bytesOf({cmd::kDataMode, kSkipRom, cmd::kCommandMode, 0x3F, 0x81, 0x81, 0x91, 0x81, 0x81,
                    0x81, 0x91, 0x83, cmd::kPulseTermination})
        << bytesOf({kSkipRom, 0x3E, 0x80, 0x80, 0x93, 0x80, 0x80, 0x80, 0x93, 0x80,
                    cmd::kPulseResponse})
        << true;
    QTest::newRow("no pull-up") << bytesOf({cmd::kDataMode, kSkipRom, kConvertT, 0xFF,
                                            cmd::kCommandMode})
                                << bytesOf({kSkipRom, kConvertT, 0xFF}) << false;
    QTest::newRow("pull-up after a read slot")
        << bytesOf({cmd::kDataMode, kSkipRom, kConvertT, 0xFF, cmd::kCommandMode,
                    cmd::kPulseStrongPullUp})
        << bytesOf({kSkipRom, kConvertT, 0xFF, cmd::kPulseResponse}) << false;
}

void Ds2480bTest::parasiteSensorNeedsTheStrongPullUp() {
    QFETCH(QByteArray, convert);
    QFETCH(QByteArray, answer);
    QFETCH(bool, converted);
    Ds2480b device;
    TemperatureSensor& sensor = device.bus().addSensor(romCode(0x28, 1), 25.0625);
    sensor.setParasitePower(true);
    QCOMPARE(calibrated(device, bytesOf({cmd::kReset})), bytesOf({kPresence}));
    QCOMPARE(device.receive(convert), answer);
    const QByteArray pad = device.receive(
        bytesOf({cmd::kReset, cmd::kDataMode, kSkipRom, kReadScratchpad, 0xFF, 0xFF}));
    // 25.0625 degC is 0191h; the power-on 85 degC is 0550h.
    QCOMPARE(pad.right(2), converted ? bytesOf({0x91, 0x01}) : bytesOf({0x50, 0x05}));
}

void Ds2480bTest::searchAcceleratorFindsTheReferenceOrder() {
    // The first eight bits on the bus, bit 0 first: 00110101, 10101010, 11110101, 00010001.
    const QList<quint8> families = {0xAC, 0x55, 0xAF, 0x88};
    Ds2480b device;
    QList<RomCode> roms;
    for (const quint8 family : families) {
        roms.append(romCode(family, 0x42));
        device.bus().addRomOnly(roms.last());
    }
    QCOMPARE(calibrated(device, {}), QByteArray());
    const QList<RomCode> expected = {roms[3], roms[0], roms[1], roms[2]};
    QCOMPARE(acceleratedSearch(device), expected);
}

void Ds2480bTest::searchAcceleratorAsTheDatasheetShowsIt_data() {
    QTest::addColumn<QList<RomCode>>("slaves");
    QTest::addColumn<QByteArray>("directions");
    QTest::addColumn<QByteArray>("answer");
    // The application note's example ROM and a DS18B20's, bus order, check byte last.
    const RomCode note{0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
    const RomCode sensor{0x28, 0xDC, 0x66, 0x74, 0x05, 0x00, 0x00, 0xB9};
    // Byte k holds ROM bits 4k..4k+3, each as its discrepancy flag (bit 2i) and the bit taken
    // (bit 2i+1); the host sends its directions in the odd bits.
    QTest::newRow("one slave: its code, no discrepancy")
        << QList<RomCode>{note} << QByteArray(16, 0)
        << QByteArray::fromHex("cd f0 08 00 a0 02 80 8a 02 00 00 00 00 00 00 00 08 88");
    QTest::newRow("two slaves: they disagree at bit 1, 0 taken")
        << QList<RomCode>{note, sensor} << QByteArray(16, 0)
        << QByteArray::fromHex("cd f0 84 08 a0 a2 28 28 20 2a 22 00 00 00 00 00 82 8a");
    QTest::newRow("two slaves, the next pass: 1 taken at bit 1")
        << QList<RomCode>{note, sensor} << QByteArray::fromHex("08") + QByteArray(15, 0)
        << QByteArray::fromHex("cd f0 0c 00 a0 02 80 8a 02 00 00 00 00 00 00 00 08 88");
    QTest::newRow("nobody: no presence, every flag and every bit 1")
        << QList<RomCode>{} << QByteArray(16, 0)
        << QByteArray::fromHex("cf f0") + QByteArray(16, char(0xFF));
}

void Ds2480bTest::searchAcceleratorAsTheDatasheetShowsIt() {
    QFETCH(QList<RomCode>, slaves);
    QFETCH(QByteArray, directions);
    QFETCH(QByteArray, answer);
    Ds2480b device;
    for (const RomCode& rom : slaves)
        device.bus().addRomOnly(rom);
    // The datasheet's sequence: reset, data mode, SEARCH ROM, command mode, accelerator on, data
    // mode, the 16 bytes, command mode, accelerator off.
    const QByteArray sent =
        QByteArray::fromHex("c1 e1 f0 e3 b1 e1") + directions + QByteArray::fromHex("e3 a1");
    QCOMPARE(calibrated(device, sent).toHex(' '), answer.toHex(' '));
    QVERIFY(!device.dataMode());
    // The accelerator is off again: a data byte is one byte on the bus.
    QCOMPARE(device.receive(QByteArray::fromHex("e1 ff e3")), QByteArray::fromHex("ff"));
}

void Ds2480bTest::rateCommand_data() {
    QTest::addColumn<quint8>("command");
    QTest::addColumn<quint8>("answer");
    QTest::addColumn<quint8>("readBack");
    QTest::addColumn<qint32>("baud");
    QTest::newRow("115200") << quint8(0x77) << quint8(0x76) << quint8(0x06) << 115200;
    QTest::newRow("57600") << quint8(0x75) << quint8(0x74) << quint8(0x04) << 57600;
    QTest::newRow("19200") << quint8(0x73) << quint8(0x72) << quint8(0x02) << 19200;
    QTest::newRow("9600") << quint8(0x71) << quint8(0x70) << quint8(0x00) << 9600;
}

void Ds2480bTest::rateCommand() {
    QFETCH(quint8, command);
    QFETCH(quint8, answer);
    QFETCH(quint8, readBack);
    QFETCH(qint32, baud);
    Ds2480b device;
    QCOMPARE(device.baudRate(), 9600);
    QCOMPARE(calibrated(device, bytesOf({command})), bytesOf({answer}));
    QCOMPARE(device.baudRate(), baud);
    QCOMPARE(device.receive(bytesOf({0x0F})), bytesOf({readBack}));
    // A master reset (a break, the device powered up afresh) is back at 9600.
    device.masterReset();
    QCOMPARE(device.baudRate(), 9600);
}

void Ds2480bTest::faults_data() {
    QTest::addColumn<DeviceFault>("fault");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("silent") << DeviceFault::Silent << QByteArray();
    QTest::newRow("extra byte") << DeviceFault::ExtraByte
                                << bytesOf({kPresence, SerialDevice::kExtraByte, 0x33,
                                            SerialDevice::kExtraByte, 0x28,
                                            SerialDevice::kExtraByte});
    QTest::newRow("no presence: reads give what was sent")
        << DeviceFault::NoPresence << bytesOf({kNoPresence, 0x33, 0xFF});
    QTest::newRow("shorted: reads give 0")
        << DeviceFault::Shorted << bytesOf({kShorted, 0x00, 0x00});
}

void Ds2480bTest::faults() {
    QFETCH(DeviceFault, fault);
    QFETCH(QByteArray, answer);
    Ds2480b device;
    device.bus().addSensor(romCode(0x28, 1), 20.0);
    device.setFault(fault, true);
    QCOMPARE(calibrated(device, bytesOf({cmd::kReset, cmd::kDataMode, 0x33, 0xFF})), answer);
    QCOMPARE(device.transactions(), 4);
}

void Ds2480bTest::busTime_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<std::chrono::nanoseconds>("busTime");
    // The datasheet's regular-speed timings: a reset is tRSTL 512 us and tRSTH 584 us, a time slot
    // tSLOT 60 us; the strong pull-up lasts 524 ms at its power-on duration.
    QTest::newRow("configuration") << bytesOf({0x17}) << std::chrono::nanoseconds(0);
    QTest::newRow("reset") << bytesOf({cmd::kReset}) << std::chrono::nanoseconds(512us + 584us);
    QTest::newRow("single bit") << bytesOf({0x91}) << std::chrono::nanoseconds(60us);
    QTest::newRow("data byte: eight slots")
        << bytesOf({cmd::kDataMode, 0xFF}) << std::chrono::nanoseconds(8 * 60us);
    QTest::newRow("search accelerator byte: four bits of three slots")
        << bytesOf({cmd::kSearchAcceleratorOn, cmd::kDataMode, 0x00})
        << std::chrono::nanoseconds(12 * 60us);
    QTest::newRow("pulse at its power-on duration")
        << bytesOf({cmd::kPulseStrongPullUp}) << std::chrono::nanoseconds(524ms);
}

void Ds2480bTest::busTime() {
    QFETCH(QByteArray, sent);
    QFETCH(std::chrono::nanoseconds, busTime);
    Ds2480b device;
    device.bus().addSensor(romCode(0x28, 1), 20.0);
    calibrated(device, {});
    device.receive(sent);
    QCOMPARE(device.lastBusTime(), busTime);
}

namespace {

// Ten bits a byte on the serial line: start, eight data bits, stop.
constexpr std::chrono::nanoseconds kByteAt9600{1'041'666};
constexpr std::chrono::nanoseconds kByteAt115200{86'805};
constexpr std::chrono::nanoseconds kResetTime = 512us + 584us;

} // namespace

void Ds2480bTest::pacingPipelinesBytes() {
    Ds2480b device;
    device.bus().addSensor(romCode(0x28, 1), 20.0);
    const std::unique_ptr<LinePacing> pacing = device.pacing();
    const LinePacing::TimePoint start{};
    // The timing byte takes its time in and is answered by nothing.
    QCOMPARE(pacing->answerDue(start, device.receive(bytesOf({kTiming})), std::nullopt),
             std::nullopt);
    // A reset sent at once comes in behind it, runs, and its answer goes back.
    const auto reset = pacing->answerDue(start, device.receive(bytesOf({cmd::kReset})), {});
    QCOMPARE(reset, start + 2 * kByteAt9600 + kResetTime + kByteAt9600);
    // A read slot sent with it came in during the reset and runs right after it; its answer
    // waits for the line back.
    const auto bit = pacing->answerDue(start, device.receive(bytesOf({0x91})), reset);
    QCOMPARE(bit, *reset + kByteAt9600);
}

void Ds2480bTest::pacingFollowsTheRate() {
    Ds2480b device;
    device.bus().addSensor(romCode(0x28, 1), 20.0);
    const std::unique_ptr<LinePacing> pacing = device.pacing();
    const LinePacing::TimePoint start{};
    pacing->answerDue(start, device.receive(bytesOf({kTiming})), std::nullopt);
    // The rate command comes in at 9600 baud and is answered at 115200.
    const auto switched = pacing->answerDue(start, device.receive(bytesOf({0x77})), {});
    QCOMPARE(switched, start + 2 * kByteAt9600 + kByteAt115200);
    // From then on every byte takes its time at 115200.
    const auto later = *switched + 1ms;
    const auto reset = pacing->answerDue(later, device.receive(bytesOf({cmd::kReset})), {});
    QCOMPARE(reset, later + kByteAt115200 + kResetTime + kByteAt115200);
}

QTEST_GUILESS_MAIN(Ds2480bTest)
#include "tst_ds2480b.moc"
