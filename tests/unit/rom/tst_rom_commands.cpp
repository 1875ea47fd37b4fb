#include "SimStation.h"
#include "rom/RomCommands.h"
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
    void readRomIdStoresOneCodeInRowZero();
    void readRomIdTakesWhateverTheBusAnswers();
    void readRomIdOnABusNotReady_data();
    void readRomIdOnABusNotReady();
    void matchRomSendsTheCodeInBusOrder_data();
    void matchRomSendsTheCodeInBusOrder();
    void matchRomRefusesTextThatIsNotHex_data();
    void matchRomRefusesTextThatIsNotHex();
    void skipRomSendsCCh();
    void romCommandsOnABusNotReadySendNoRomCommand();
    void byteWritesNeedNoAnswer();
    void romCommandThatCannotBeWrittenIsNotSent();
};

void TestRomCommands::readRomIdStoresOneCodeInRowZero() {
    SimStation bench;
    const sim::RomCode rom{0x28, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
    bench.bus().addRomOnly(rom);
    fillRomColumn(bench.table());
    bench.table().SLAVE_COMMENT[3] = QStringLiteral("kept");
    bench.table().SLAVE_COUNT = 7;

    QCOMPARE(READ_ROM_ID(bench.station), QStringLiteral("9A06050403020128"));
    QCOMPARE(bench.table().SLAVE_ROM[0], QStringLiteral("9A06050403020128"));
    QCOMPARE(romRowsInUse(bench.table()), 1);
    QCOMPARE(bench.table().SLAVE_COMMENT[3], QStringLiteral("kept"));
    QCOMPARE(bench.table().SLAVE_COUNT, 7);
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTPWRRRRRRRR"));
    QCOMPARE(bench.device.frames().at(3), (sim::Frame{'W', 0x33}));
}

void TestRomCommands::readRomIdTakesWhateverTheBusAnswers() {
    // Two slaves answer READ ROM together: the wired-AND of both codes comes back unchecked.
    SimStation bench;
    const sim::RomCode first{0x28, 0xF0, 0x0F, 0xFF, 0x00, 0xAA, 0x55, 0x12};
    const sim::RomCode second{0x10, 0xFF, 0xFF, 0x0F, 0xF0, 0x5A, 0x55, 0x34};
    bench.bus().addRomOnly(first);
    bench.bus().addRomOnly(second);
    sim::RomCode both{};
    for (int i = 0; i < 8; ++i)
        both[i] = first[i] & second[i];
    QCOMPARE(READ_ROM_ID(bench.station), sim::romIdText(both));
    QVERIFY(bench.messages.texts.isEmpty());
}

void TestRomCommands::readRomIdOnABusNotReady_data() {
    QTest::addColumn<bool>("slavePresent");
    QTest::addColumn<bool>("vanishMidRead");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no slave") << false << false << QStringList{"SLAVE antwortet nicht !"};
    // A byte the port could not deliver must not become part of a stored code.
    QTest::newRow("device vanishes while reading") << true << true << QStringList{};
}

void TestRomCommands::readRomIdOnABusNotReady() {
    QFETCH(bool, slavePresent);
    QFETCH(bool, vanishMidRead);
    QFETCH(QStringList, messages);
    SimStation bench;
    if (slavePresent)
        bench.bus().addRomOnly(sim::romCode(0x01, 0x42));
    int reads = 0;
    if (vanishMidRead) {
        bench.device.onFrame = [&](const sim::Frame& frame) {
            if (frame.command == 'R' && ++reads == 3)
                bench.port.setVanished(true);
        };
    }
    fillRomColumn(bench.table());

    QCOMPARE(READ_ROM_ID(bench.station), QStringLiteral("0000000000000000"));
    QCOMPARE(romRowsInUse(bench.table()), 0);
    QCOMPARE(bench.messages.texts, messages);
}

void TestRomCommands::matchRomSendsTheCodeInBusOrder_data() {
    QTest::addColumn<QString>("romId");
    QTest::addColumn<QList<int>>("code");
    QTest::newRow("full text, family first, check byte last")
        << "9A06050403020128" << QList<int>{0x28, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
    QTest::newRow("lower case") << "9a06050403020128"
                                << QList<int>{0x28, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
    QTest::newRow("15 characters: a one-digit family piece")
        << "9A0605040302012" << QList<int>{0x02, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A};
    QTest::newRow("4 characters: empty pieces give 00")
        << "1234" << QList<int>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x12};
    QTest::newRow("empty text") << "" << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
}

void TestRomCommands::matchRomSendsTheCodeInBusOrder() {
    QFETCH(QString, romId);
    QFETCH(QList<int>, code);
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    QCOMPARE(MATCH_ROM(bench.station, romId), quint8(1));
    QCOMPARE(bench.device.frames(), framesOf("VTP", QList<int>{0x55} + code));
}

void TestRomCommands::matchRomRefusesTextThatIsNotHex_data() {
    QTest::addColumn<QString>("romId");
    QTest::newRow("letters in the middle") << "9A0605040302XX28";
    QTest::newRow("blank in the family code") << "9A060504030201 8";
    QTest::newRow("sign in the check byte") << "-106050403020128";
}

void TestRomCommands::matchRomRefusesTextThatIsNotHex() {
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

void TestRomCommands::byteWritesNeedNoAnswer() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'W')
            bench.device.setFault(sim::DeviceFault::Silent, true);
    };
    QCOMPARE(SKIP_ROM(bench.station), quint8(1));
    QCOMPARE(bench.elapsedMs(), 1000);
    bench.device.setFault(sim::DeviceFault::Silent, false);
    QCOMPARE(MATCH_ROM(bench.station, QStringLiteral("9A06050403020128")), quint8(1));
    QCOMPARE(bench.elapsedMs(), 1000 + 9 * 1000);
}

void TestRomCommands::romCommandThatCannotBeWrittenIsNotSent() {
    SimStation bench;
    bench.bus().addRomOnly(sim::romCode(0x01, 1));
    // Gone during the reset: its time-out reads as a presence, then the port fails.
    bench.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'P')
            bench.port.setVanished(true);
    };
    QCOMPARE(SKIP_ROM(bench.station), quint8(0));
    bench.port.setVanished(false);
    QCOMPARE(MATCH_ROM(bench.station, QStringLiteral("9A06050403020128")), quint8(0));
    QCOMPARE(bench.device.commandLetters(), QByteArray("VTPVTP"));
    QVERIFY(bench.messages.texts.isEmpty());
}

QTEST_GUILESS_MAIN(TestRomCommands)
#include "tst_rom_commands.moc"
