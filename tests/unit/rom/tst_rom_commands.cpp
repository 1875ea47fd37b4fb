#include "SimStation.h"
#include "rom/RomCommands.h"
#include "rom/RomIdText.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

QList<sim::Frame> framesOf(QByteArray letters, QList<int> writtenBytes) {
    QList<sim::Frame> frames;
    for (const char letter : letters)
        frames.append({quint8(letter), 0});
    for (const int byte : writtenBytes)
        frames.append({quint8('W'), quint8(byte)});
    return frames;
}

void fillRomColumn(SlaveTable& table) {
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        table.SLAVE_ROM[row] = QStringLiteral("old%1").arg(row);
}

int romRowsInUse(const SlaveTable& table) {
    int rows = 0;
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        rows += table.inUse(row) ? 1 : 0;
    return rows;
}

} // namespace

class TestRomCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readRomIdReplacesTheTableByTheOneCodeRead();
    void readRomIdStoresNoCodeThatFailsItsCheck();
    void readRomIdOnABusNotReadyKeepsTheTable_data();
    void readRomIdOnABusNotReadyKeepsTheTable();
    void matchRomSendsTheCodeInBusOrder_data();
    void matchRomSendsTheCodeInBusOrder();
    void matchRomRefusesTextThatIsNotSixteenHexDigits_data();
    void matchRomRefusesTextThatIsNotSixteenHexDigits();
    void skipRomSendsCCh();
    void romCommandsOnABusNotReadySendNoRomCommand();
    void unansweredByteWriteFailsTheRomCommand();
    void romCommandThatCannotBeWrittenIsNotSent();
};

void TestRomCommands::readRomIdReplacesTheTableByTheOneCodeRead() {
    SimStation bench;
    const sim::RomCode rom = sim::romCode(0x28, 0x060504030201);
    const QString romId = sim::romIdText(rom);
    bench.bus().addRomOnly(rom);
    fillRomColumn(bench.table());
    SlaveTable& table = bench.table();
    for (SlaveTable::Column* column : {&table.SLAVE_FAMILY, &table.SLAVE_SCRATCHPAD,
                                       &table.SLAVE_TEMPERATURE, &table.SLAVE_COMMENT})
        column->fill(QStringLiteral("another slave's"));
    table.SLAVE_COUNT = 7;

    QCOMPARE(READ_ROM_ID(bench.station), romId);
    QCOMPARE(table.SLAVE_ROM[0], romId);
    QCOMPARE(romRowsInUse(table), 1);
    // Nothing of the slaves before stays beside the new code, nor in a row a later list fills.
    for (const SlaveTable::Column* column : {&table.SLAVE_FAMILY, &table.SLAVE_SCRATCHPAD,
                                             &table.SLAVE_TEMPERATURE, &table.SLAVE_COMMENT})
        QCOMPARE(*column, SlaveTable::Column());
    QCOMPARE(table.SLAVE_COUNT, 7);
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTPWRRRRRRRR"));
    QCOMPARE(bench.device.frames().at(3), (sim::Frame{'W', 0x33}));
}

void TestRomCommands::readRomIdStoresNoCodeThatFailsItsCheck() {
    // Two slaves answer READ ROM together: the wired-AND of both codes comes back, shown as
    // read, but it names no slave and replaces nothing.
    SimStation bench;
    const sim::RomCode first = sim::romCode(0x28, 0x55AA00FF0FF0);
    const sim::RomCode second = sim::romCode(0x10, 0x555AF00FFFFF);
    bench.bus().addRomOnly(first);
    bench.bus().addRomOnly(second);
    sim::RomCode both{};
    for (int i = 0; i < 8; ++i)
        both[i] = first[i] & second[i];
    fillRomColumn(bench.table());
    const SlaveTable before = bench.table();

    QCOMPARE(READ_ROM_ID(bench.station), sim::romIdText(both));
    QVERIFY(!romIdPassesCheck(sim::romIdText(both)));
    QCOMPARE(bench.table().SLAVE_ROM, before.SLAVE_ROM);
    QVERIFY(bench.messages.texts.isEmpty());
}

namespace {

enum class MidRead { Nothing, Vanishes, FallsSilent };

} // namespace

Q_DECLARE_METATYPE(MidRead)

void TestRomCommands::readRomIdOnABusNotReadyKeepsTheTable_data() {
    QTest::addColumn<bool>("slavePresent");
    QTest::addColumn<MidRead>("atThirdRead");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no slave") << false << MidRead::Nothing
                              << QStringList{"SLAVE antwortet nicht !"};
    // A byte that did not come must not become part of a stored code, zero or not.
    QTest::newRow("device vanishes while reading")
        << true << MidRead::Vanishes << QStringList{"INTERFACE antwortet nicht !"};
    QTest::newRow("interface falls silent while reading")
        << true << MidRead::FallsSilent << QStringList{"INTERFACE antwortet nicht !"};
}

void TestRomCommands::readRomIdOnABusNotReadyKeepsTheTable() {
    QFETCH(bool, slavePresent);
    QFETCH(MidRead, atThirdRead);
    QFETCH(QStringList, messages);
    SimStation bench;
    if (slavePresent)
        bench.bus().addRomOnly(sim::romCode(0x01, 0x42));
    int reads = 0;
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command != 'R' || ++reads != 3)
            return;
        if (atThirdRead == MidRead::Vanishes)
            bench.port.setVanished(true);
        if (atThirdRead == MidRead::FallsSilent)
            bench.device.setFault(sim::DeviceFault::Silent, true);
    };
    fillRomColumn(bench.table());
    const SlaveTable before = bench.table();

    QCOMPARE(READ_ROM_ID(bench.station), QStringLiteral("0000000000000000"));
    // The list the user had is still there for "Konfiguration speichern".
    QCOMPARE(bench.table().SLAVE_ROM, before.SLAVE_ROM);
    QCOMPARE(bench.messages.texts, messages);
    QCOMPARE(reads, slavePresent ? 3 : 0);
}

void TestRomCommands::matchRomSendsTheCodeInBusOrder_data() {
    QTest::addColumn<QString>("romId");
    QTest::addColumn<QList<int>>("code");
    QTest::newRow("full text, family first, check byte last")
        << "9A06050403020128" << QList<int>{0x28, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
    QTest::newRow("lower case") << "9a06050403020128"
                                << QList<int>{0x28, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
}

void TestRomCommands::matchRomSendsTheCodeInBusOrder() {
    QFETCH(QString, romId);
    QFETCH(QList<int>, code);
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    QCOMPARE(MATCH_ROM(bench.station, romId), quint8(1));
    QCOMPARE(bench.device.frames(), framesOf("VTP", QList<int>{0x55} + code));
}

void TestRomCommands::matchRomRefusesTextThatIsNotSixteenHexDigits_data() {
    QTest::addColumn<QString>("romId");
    QTest::newRow("letters in the middle") << "9A0605040302XX28";
    QTest::newRow("blank in the family code") << "9A060504030201 8";
    QTest::newRow("sign in the check byte") << "-106050403020128";
    // Padded with zeros, a short text would address a slave nobody named.
    QTest::newRow("15 characters") << "9A0605040302012";
    QTest::newRow("4 characters") << "1234";
    QTest::newRow("empty text") << "";
    QTest::newRow("17 characters") << "9A060504030201280";
}

void TestRomCommands::matchRomRefusesTextThatIsNotSixteenHexDigits() {
    QFETCH(QString, romId);
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    QCOMPARE(MATCH_ROM(bench.station, romId), quint8(0));
    QVERIFY(bench.device.frames().isEmpty());
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestRomCommands::skipRomSendsCCh() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    QCOMPARE(SKIP_ROM(bench.station), quint8(1));
    QCOMPARE(bench.device.frames(), framesOf("VTP", {0xCC}));
}

void TestRomCommands::romCommandsOnABusNotReadySendNoRomCommand() {
    SimStation bench;
    QCOMPARE(SKIP_ROM(bench.station), quint8(0));
    QCOMPARE(MATCH_ROM(bench.station, QStringLiteral("9A06050403020128")), quint8(0));
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTPVTP"));
    QCOMPARE(bench.messages.texts,
             (QStringList{"SLAVE antwortet nicht !", "SLAVE antwortet nicht !"}));
}

void TestRomCommands::unansweredByteWriteFailsTheRomCommand() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'W')
            bench.device.setFault(sim::DeviceFault::Silent, true);
    };
    QCOMPARE(SKIP_ROM(bench.station), quint8(0));
    QCOMPARE(bench.elapsedMs(), 1000);
    bench.device.setFault(sim::DeviceFault::Silent, false);
    // The first silent write ends it: no eight more seconds for bytes nobody acknowledges.
    QCOMPARE(MATCH_ROM(bench.station, QStringLiteral("9A06050403020128")), quint8(0));
    QCOMPARE(bench.elapsedMs(), 2000);
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTPWVTPW"));
    QCOMPARE(bench.messages.texts,
             (QStringList{"INTERFACE antwortet nicht !", "INTERFACE antwortet nicht !"}));
}

void TestRomCommands::romCommandThatCannotBeWrittenIsNotSent() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    // Gone during the reset: no presence is made up from the missing answer.
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'P')
            bench.port.setVanished(true);
    };
    QCOMPARE(SKIP_ROM(bench.station), quint8(0));
    bench.port.setVanished(false);
    QCOMPARE(MATCH_ROM(bench.station, QStringLiteral("9A06050403020128")), quint8(0));
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTPVTP"));
    QCOMPARE(bench.messages.texts,
             (QStringList{"INTERFACE antwortet nicht !", "INTERFACE antwortet nicht !"}));
}

QTEST_GUILESS_MAIN(TestRomCommands)
#include "tst_rom_commands.moc"
