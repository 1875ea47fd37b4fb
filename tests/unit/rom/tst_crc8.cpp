#include "rom/Crc8.h"
#include "rom/RomIdText.h"

#include <QTest>
#include <vector>

using namespace quentaris;

namespace {

std::vector<quint8> bytesOf(const QByteArray& hex) {
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}

} // namespace

class TestCrc8 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void datasheetVectors_data();
    void datasheetVectors();
    void wholeCodeWithItsCheckByteGivesZero();
    void romIdCheck_data();
    void romIdCheck();
};

void TestCrc8::datasheetVectors_data() {
    QTest::addColumn<QByteArray>("bytes"); // hex
    QTest::addColumn<int>("check");
    QTest::newRow("application note ROM") << QByteArray("021CB801000000") << 0xA2;
    QTest::newRow("ASCII 123456789") << QByteArray("313233343536373839") << 0xA1;
    QTest::newRow("00 01 .. 06") << QByteArray("00010203040506") << 0x80;
    QTest::newRow("a real DS18B20") << QByteArray("28DC6674050000") << 0xB9;
    QTest::newRow("a real DS18S20") << QByteArray("10A75CA8020800") << 0x1A;
    QTest::newRow("eight zeros") << QByteArray("0000000000000000") << 0x00;
    QTest::newRow("nothing") << QByteArray() << 0x00;
}

void TestCrc8::datasheetVectors() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, check);
    QCOMPARE(crc8(bytesOf(bytes)), quint8(check));
}

void TestCrc8::wholeCodeWithItsCheckByteGivesZero() {
    // The DS18B20 power-on scratchpad as read, check byte 1Ch last.
    QCOMPARE(crc8(bytesOf("50054B467FFF0C101C")), quint8(0));
    // Any single flipped bit is caught.
    std::vector<quint8> scratchpad = bytesOf("50054B467FFF0C101C");
    for (size_t byte = 0; byte < scratchpad.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            scratchpad[byte] ^= quint8(1u << bit);
            QVERIFY(crc8(scratchpad) != 0);
            scratchpad[byte] ^= quint8(1u << bit);
        }
    }
}

void TestCrc8::romIdCheck_data() {
    QTest::addColumn<QString>("romId");
    QTest::addColumn<bool>("passes");
    QTest::newRow("a real DS18B20") << "B90000057466DC28" << true;
    QTest::newRow("lower case") << "b90000057466dc28" << true;
    QTest::newRow("one bit flipped") << "B90000057466DC29" << false;
    QTest::newRow("check byte wrong") << "B80000057466DC28" << false;
    // What READ ROM gives where nobody answers: its check byte matches, but no slave has it.
    QTest::newRow("all zeros") << "0000000000000000" << false;
    QTest::newRow("15 digits") << "B90000057466DC2" << false;
    QTest::newRow("not hex") << "B90000057466DCXX" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCrc8::romIdCheck() {
    QFETCH(QString, romId);
    QFETCH(bool, passes);
    QCOMPARE(romIdPassesCheck(romId), passes);
}

QTEST_GUILESS_MAIN(TestCrc8)
#include "tst_crc8.moc"
