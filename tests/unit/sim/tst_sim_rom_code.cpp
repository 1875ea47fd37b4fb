#include "SimulatedBench.h"

#include "sim/Crc8.h"
#include "sim/RomCode.h"

#include <QTest>

using namespace quentaris::sim;
using quentaris::testing::bytesOf;

class SimRomCodeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crcMatchesReferenceVectors_data();
    void crcMatchesReferenceVectors();
    void crcOverCodeWithItsCrcIsZero();
    void generatedCodeHasFamilySerialAndCrc();
    void idTextPutsCrcFirstAndFamilyLast();
    void idTextReadsBack_data();
    void idTextReadsBack();
};

void SimRomCodeTest::crcMatchesReferenceVectors_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::newRow("application note ROM") << bytesOf({0x02, 0x1C, 0xB8, 0x01, 0, 0, 0}) << 0xA2;
    QTest::newRow("check string 123456789") << QByteArray("123456789") << 0xA1;
    QTest::newRow("counting bytes") << bytesOf({0, 1, 2, 3, 4, 5, 6}) << 0x80;
    QTest::newRow("real DS18B20") << bytesOf({0x28, 0xDC, 0x66, 0x74, 0x05, 0, 0}) << 0xB9;
    QTest::newRow("real DS18S20") << bytesOf({0x10, 0xA7, 0x5C, 0xA8, 0x02, 0x08, 0}) << 0x1A;
    QTest::newRow("eight zero bytes") << QByteArray(8, '\0') << 0x00;
    QTest::newRow("power-on DS18B20 scratchpad")
        << bytesOf({0x50, 0x05, 0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10}) << 0x1C;
}

void SimRomCodeTest::crcMatchesReferenceVectors() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    QCOMPARE(crc8({data, static_cast<size_t>(bytes.size())}), crc);
}

void SimRomCodeTest::crcOverCodeWithItsCrcIsZero() {
    const RomCode code = romCode(0x28, 0x0000057466DC);
    QCOMPARE(code[7], 0xB9);
    QCOMPARE(crc8(code), 0);
}

void SimRomCodeTest::generatedCodeHasFamilySerialAndCrc() {
    QCOMPARE(romCode(0x02, 0x01B81C), (RomCode{0x02, 0x1C, 0xB8, 0x01, 0, 0, 0, 0xA2}));
    // Only 48 bits of serial number fit.
    QCOMPARE(romCode(0x10, 0xFF'0008'02A8'5CA7),
             (RomCode{0x10, 0xA7, 0x5C, 0xA8, 0x02, 0x08, 0, 0x1A}));
}

void SimRomCodeTest::idTextPutsCrcFirstAndFamilyLast() {
    QCOMPARE(romIdText({0x28, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x9A}),
             QStringLiteral("9A06050403020128"));
    QCOMPARE(romIdText({0x10, 0xA7, 0x5C, 0xA8, 0x02, 0x08, 0x00, 0x1A}),
             QStringLiteral("1A000802A85CA710"));
}

void SimRomCodeTest::idTextReadsBack_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper case") << QStringLiteral("9A06050403020128") << true;
    QTest::newRow("lower case") << QStringLiteral("1a000802a85ca710") << true;
    QTest::newRow("fifteen digits") << QStringLiteral("9A0605040302012") << false;
    QTest::newRow("seventeen digits") << QStringLiteral("9A060504030201280") << false;
    QTest::newRow("not a hex digit") << QStringLiteral("9A0605040302012G") << false;
    QTest::newRow("sign inside") << QStringLiteral("9A06050403+20128") << false;
}

void SimRomCodeTest::idTextReadsBack() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<RomCode> code = romCodeFromIdText(text);
    QCOMPARE(code.has_value(), valid);
    if (valid)
        QCOMPARE(romIdText(*code), text.toUpper());
}

QTEST_GUILESS_MAIN(SimRomCodeTest)
#include "tst_sim_rom_code.moc"
