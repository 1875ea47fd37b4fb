#include "SimStation.h"
#include "sensors/Conversion.h"
#include "sensors/Scratchpad.h"
#include "sensors/TemperatureText.h"
#include "sim/RomCode.h"

#include <QTest>
#include <algorithm>
#include <array>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;

namespace {

enum class Procedure { ConvertAll, ConvertOne, ReadScratchpad, ReadScratchpadAny };
enum class BusState { Ready, NoPresence, PortMissing };
enum class LinkFailure { PortVanishes, ProgramEnds };

const sim::RomCode kSensor = sim::romCode(0x28, 0x0000C0FFEE01);
// A DS18B20 that has not converted yet, bytes 0..8 as read: 50 05 4B 46 7F FF 0C 10 1C.
const QString kPowerOnScratchpad = QStringLiteral("1C100CFF7F464B0550");
const QString kUnread = QStringLiteral("000000000000000000");
const QString kLeftOver = QStringLiteral("left over");

QString frameText(quint8 command, quint8 parameter) {
    return QString::asprintf("%c %02X", command, parameter);
}

QStringList framesSent(const sim::BusInterface& device) {
    QStringList texts;
    for (const sim::Frame& frame : device.frames())
        texts.append(frameText(frame.command, frame.parameter));
    return texts;
}

QStringList busCheck() {
    return {frameText('V', 0), frameText('T', 0), frameText('P', 0)};
}

QStringList write(quint8 byte) {
    return {frameText('W', byte)};
}

QStringList matchRom(const sim::RomCode& rom) {
    QStringList frames = write(0x55);
    for (const quint8 byte : rom)
        frames += write(byte);
    return frames;
}

QStringList nineReads() {
    QStringList frames;
    for (int i = 0; i < 9; ++i)
        frames.append(frameText('R', 0));
    return frames;
}

QString run(Procedure procedure, SimStation& bench, const QString& romId) {
    switch (procedure) {
    case Procedure::ConvertAll:
        return QString::number(CONVERT_ALL(bench.station));
    case Procedure::ConvertOne:
        return QString::number(CONVERT_ONE(bench.station, romId));
    case Procedure::ReadScratchpad:
        return READ_SCRATCHPAD(bench.station, romId);
    case Procedure::ReadScratchpadAny:
        return READ_SCRATCHPAD_ANY(bench.station);
    }
    return {};
}

constexpr std::array kFilledRows{0, 1, 500, SlaveTable::kRowCount - 1};

void fillScratchpadColumn(SlaveTable& table) {
    for (const int row : kFilledRows)
        table.SLAVE_SCRATCHPAD[row] = kLeftOver;
}

bool columnUntouched(const SlaveTable& table) {
    for (int row = 0; row < SlaveTable::kRowCount; ++row) {
        const bool filled =
            std::find(kFilledRows.begin(), kFilledRows.end(), row) != kFilledRows.end();
        if (table.SLAVE_SCRATCHPAD[row] != (filled ? kLeftOver : QString()))
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Procedure)
Q_DECLARE_METATYPE(BusState)
Q_DECLARE_METATYPE(LinkFailure)

class TestScratchpadProcedures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandSequences_data();
    void commandSequences();
    void linkFailureDuringAReadGivesTheUnreadText_data();
    void linkFailureDuringAReadGivesTheUnreadText();
    void timedOutReadGivesTheUnreadText();
    void convertAllThatCannotSendConvertReportsFailure();
    void otherFamilySendsNothing();
};

void TestScratchpadProcedures::commandSequences_data() {
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<BusState>("state");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("result"); // empty for CONVERT_ONE, which gives nothing to compare
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<QString>("message"); // empty: none

    const QString noSlave = QStringLiteral("SLAVE antwortet nicht !");
    const QString noPort = QStringLiteral("COM PORT kann nicht geöffnet werden");

    QTest::newRow("convert all, ready")
        << Procedure::ConvertAll << BusState::Ready << busCheck() + write(0xCC) + write(0x44) << "1"
        << 1000 << "";
    QTest::newRow("convert all, not ready: 0 without waiting")
        << Procedure::ConvertAll << BusState::NoPresence << busCheck() << "0" << 0 << noSlave;
    QTest::newRow("convert one, ready")
        << Procedure::ConvertOne << BusState::Ready << busCheck() + matchRom(kSensor) + write(0x44)
        << "1" << 1000 << "";
    // Unaddressed, a CONVERT T would start whichever slaves listen.
    QTest::newRow("convert one, not ready: no CONVERT T, no wait")
        << Procedure::ConvertOne << BusState::NoPresence << busCheck() << "0" << 0 << noSlave;
    QTest::newRow("convert one, port missing: no wait")
        << Procedure::ConvertOne << BusState::PortMissing << QStringList() << "0" << 0 << noPort;
    QTest::newRow("read scratchpad, ready")
        << Procedure::ReadScratchpad << BusState::Ready
        << busCheck() + matchRom(kSensor) + write(0xBE) + nineReads() << kPowerOnScratchpad << 0
        << "";
    QTest::newRow("read scratchpad, not ready") << Procedure::ReadScratchpad << BusState::NoPresence
                                                << busCheck() << kUnread << 0 << noSlave;
    QTest::newRow("read any scratchpad, ready")
        << Procedure::ReadScratchpadAny << BusState::Ready
        << busCheck() + write(0xCC) + write(0xBE) + nineReads() << kPowerOnScratchpad << 0 << "";
    QTest::newRow("read any scratchpad, not ready")
        << Procedure::ReadScratchpadAny << BusState::NoPresence << busCheck() << kUnread << 0
        << noSlave;
    QTest::newRow("read any scratchpad, port missing")
        << Procedure::ReadScratchpadAny << BusState::PortMissing << QStringList() << kUnread << 0
        << noPort;
}

void TestScratchpadProcedures::commandSequences() {
    QFETCH(Procedure, procedure);
    QFETCH(BusState, state);
    QFETCH(QStringList, frames);
    QFETCH(QString, result);
    QFETCH(int, elapsedMs);
    QFETCH(QString, message);

    SimStation bench;
    bench.bus().addSensor(kSensor, 21.0);
    if (state == BusState::NoPresence)
        bench.device.setFault(DeviceFault::NoPresence, true);
    if (state == BusState::PortMissing)
        bench.port.setOpenablePorts(QSet<int>{});
    fillScratchpadColumn(bench.table());

    QCOMPARE(run(procedure, bench, sim::romIdText(kSensor)), result);
    QCOMPARE(framesSent(bench.device), frames);
    QCOMPARE(bench.elapsedMs(), elapsedMs);
    QCOMPARE(bench.messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
    // Not even the console's read of whichever slave answers: nobody knows which row's it is.
    QVERIFY(columnUntouched(bench.table()));
}

void TestScratchpadProcedures::linkFailureDuringAReadGivesTheUnreadText_data() {
    QTest::addColumn<Procedure>("procedure");
    QTest::addColumn<LinkFailure>("failure");
    QTest::addColumn<int>("afterFrames");

    // Frames: bus check 1-3, MATCH ROM 4-12, BEh 13, reads 14-22.
    QTest::newRow("matched: port vanishes before BEh")
        << Procedure::ReadScratchpad << LinkFailure::PortVanishes << 12;
    QTest::newRow("matched: port vanishes at the fourth read")
        << Procedure::ReadScratchpad << LinkFailure::PortVanishes << 17;
    QTest::newRow("matched: program ends at the fourth read")
        << Procedure::ReadScratchpad << LinkFailure::ProgramEnds << 17;
    QTest::newRow("matched: program ends at the last read")
        << Procedure::ReadScratchpad << LinkFailure::ProgramEnds << 21;
    // Frames: bus check 1-3, CCh 4, BEh 5, reads 6-14.
    QTest::newRow("any: port vanishes before BEh")
        << Procedure::ReadScratchpadAny << LinkFailure::PortVanishes << 4;
    QTest::newRow("any: port vanishes at the fourth read")
        << Procedure::ReadScratchpadAny << LinkFailure::PortVanishes << 9;
    QTest::newRow("any: program ends at the fourth read")
        << Procedure::ReadScratchpadAny << LinkFailure::ProgramEnds << 9;
}

void TestScratchpadProcedures::linkFailureDuringAReadGivesTheUnreadText() {
    QFETCH(Procedure, procedure);
    QFETCH(LinkFailure, failure);
    QFETCH(int, afterFrames);

    SimStation bench;
    bench.bus().addSensor(kSensor, 21.0);
    fillScratchpadColumn(bench.table());
    bench.device.onFrame = [&](const sim::Frame&) {
        if (bench.device.frames().size() != afterFrames)
            return;
        if (failure == LinkFailure::PortVanishes)
            bench.port.setVanished(true);
        else
            bench.link().requestEnd();
    };

    QCOMPARE(run(procedure, bench, sim::romIdText(kSensor)), kUnread);
    QCOMPARE(bench.device.frames().size(), afterFrames);
    QVERIFY(columnUntouched(bench.table()));
    // A program on its way out tells nobody.
    QCOMPARE(bench.messages.texts, failure == LinkFailure::PortVanishes
                                       ? QStringList{"INTERFACE antwortet nicht !"}
                                       : QStringList());
}

void TestScratchpadProcedures::timedOutReadGivesTheUnreadText() {
    SimStation bench;
    bench.bus().addSensor(kSensor, 21.0);
    int reads = 0;
    // The interface stays dead for the fifth read only: that byte never leaves the sensor.
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'R')
            bench.device.setFault(DeviceFault::Silent, ++reads == 5);
    };

    // No text with a 00 the sensor never sent, and no four more reads after it.
    QCOMPARE(READ_SCRATCHPAD(bench.station, sim::romIdText(kSensor)), kUnread);
    QCOMPARE(reads, 5);
    QCOMPARE(bench.elapsedMs(), 1000);
    QCOMPARE(bench.messages.texts, QStringList{"INTERFACE antwortet nicht !"});
}

void TestScratchpadProcedures::convertAllThatCannotSendConvertReportsFailure() {
    SimStation bench;
    bench.bus().addSensor(kSensor, 21.0);
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame == sim::Frame{'W', 0xCC})
            bench.link().requestEnd();
    };

    QCOMPARE(CONVERT_ALL(bench.station), quint8(0));
    QCOMPARE(framesSent(bench.device), busCheck() + write(0xCC));
    QCOMPARE(bench.elapsedMs(), 0);
}

void TestScratchpadProcedures::otherFamilySendsNothing() {
    SimStation bench;
    const sim::RomCode counter = sim::romCode(0x01, 0x0000C0FFEE01);
    bench.bus().addRomOnly(counter);
    const QString romId = sim::romIdText(counter);

    const QString scratchpad = READ_SCRATCHPAD(bench.station, romId);
    QCOMPARE(scratchpad, QString());
    QVERIFY(bench.device.frames().isEmpty());
    QVERIFY(bench.messages.texts.isEmpty());
    QCOMPARE(TEMPERATURE_TEXT(romId, scratchpad), QStringLiteral("?????"));
}

QTEST_GUILESS_MAIN(TestScratchpadProcedures)
#include "tst_scratchpad_procedures.moc"
