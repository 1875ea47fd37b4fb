#include "hex/HexText.h"

#include <QTest>

using namespace quentaris;

class TestHexText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void byteToHex_data();
    void byteToHex();
    void everyByteRoundTrips();
    void hexToByte_data();
    void hexToByte();
    void hex4ToNumber_data();
    void hex4ToNumber();
};

void TestHexText::byteToHex_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00";
    QTest::newRow("below 16 gets a leading zero") << 5 << "05";
    QTest::newRow("16") << 16 << "10";
    QTest::newRow("upper-case letters") << 171 << "AB";
    QTest::newRow("255") << 255 << "FF";
}

void TestHexText::byteToHex() {
    QFETCH(int, byte);
    QFETCH(QString, text);
    QCOMPARE(BYTE_TO_HEX(static_cast<quint8>(byte)), text);
}

void TestHexText::everyByteRoundTrips() {
    for (int byte = 0; byte < 256; ++byte) {
        const QString text = BYTE_TO_HEX(static_cast<quint8>(byte));
        QCOMPARE(text.size(), 2);
        QCOMPARE(HEX_TO_BYTE(text), std::optional<quint8>(byte));
        QCOMPARE(HEX_TO_BYTE(text.toLower()), std::optional<quint8>(byte));
    }
}

void TestHexText::hexToByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte"); // -1: not hex
    QTest::newRow("empty text is 0") << "" << 0;
    QTest::newRow("single digit stands for itself") << "7" << 7;
    QTest::newRow("lower case") << "a" << 10;
    QTest::newRow("lower and upper agree") << "ab" << 171;
    QTest::newRow("only the last two count") << "1F3" << 0xF3;
    QTest::newRow("100 gives 0") << "100" << 0;
    QTest::newRow("2345 gives 45h") << "2345" << 0x45;
    QTest::newRow("leading junk ignored") << "zz0A" << 0x0A;
    QTest::newRow("G1 is not hex") << "G1" << -1;
    QTest::newRow("-1 is not hex") << "-1" << -1;
    QTest::newRow("blank then digit is not hex") << " 5" << -1;
    QTest::newRow("digit then blank is not hex") << "5 " << -1;
    QTest::newRow("single non-hex character") << "g" << -1;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("\u00DF") << -1;
}

void TestHexText::hexToByte() {
    QFETCH(QString, text);
    QFETCH(int, byte);
    const std::optional<quint8> expected =
        byte < 0 ? std::nullopt : std::optional<quint8>(static_cast<quint8>(byte));
    QCOMPARE(HEX_TO_BYTE(text), expected);
}

void TestHexText::hex4ToNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number"); // -1: not hex
    QTest::newRow("zero") << "0000" << 0.0;
    QTest::newRow("8000 is not negative") << "8000" << 32768.0;
    QTest::newRow("FFFF is not negative") << "FFFF" << 65535.0;
    QTest::newRow("0191") << "0191" << 401.0;
    QTest::newRow("lower case") << "ff5e" << 65374.0;
    QTest::newRow("characters after the fourth ignored") << "0191ZZ" << 401.0;
    QTest::newRow("too short") << "019" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    QTest::newRow("non-hex in the high byte") << "G191" << -1.0;
    QTest::newRow("non-hex in the low byte") << "01 1" << -1.0;
}

void TestHexText::hex4ToNumber() {
    QFETCH(QString, text);
    QFETCH(double, number);
    const std::optional<double> expected = number < 0 ? std::nullopt : std::optional(number);
    QCOMPARE(HEX4_TO_NUMBER(text), expected);
}

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hex_text.moc"
