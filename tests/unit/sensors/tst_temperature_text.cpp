#include "sensors/TemperatureText.h"

#include <QLocale>
#include <QTest>

using namespace quentaris;

namespace {

const QString kDS18S20 = QStringLiteral("1A000802A85CA710");
const QString kDS1822 = QStringLiteral("9A06050403020122");
const QString kDS18B20 = QStringLiteral("B90000057466DC28");
const QString kOtherFamily = QStringLiteral("A200000001B81C02");

// The scratchpad text of bytes 0..8 as read: the byte read last stands first.
QString scratchpadText(std::initializer_list<quint8> bytesAsRead) {
    QString text;
    for (const quint8 byte : bytesAsRead)
        text.prepend(QString::asprintf("%02X", byte));
    return text;
}

// A DS1822/DS18B20 scratchpad with its temperature register and configuration (12 bits unless
// given); the other bytes as after power-on.
QString sixteenths(quint16 temperatureRegister, quint8 config = 0x7F) {
    return scratchpadText({quint8(temperatureRegister), quint8(temperatureRegister >> 8), 0x4B,
                           0x46, config, 0xFF, 0x0C, 0x10, 0x00});
}

// A DS18S20 scratchpad: register, COUNT_REMAIN and COUNT_PER_C.
QString halfDegrees(quint16 temperatureRegister, quint8 countRemain, quint8 countPerDegree) {
    return scratchpadText({quint8(temperatureRegister), quint8(temperatureRegister >> 8), 0x4B,
                           0x46, 0xFF, 0xFF, countRemain, countPerDegree, 0x00});
}

} // namespace

class TestTemperatureText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void temperatureText_data();
    void temperatureText();
    void celsius_data();
    void celsius();
};

void TestTemperatureText::temperatureText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("romId");
    QTest::addColumn<QString>("scratchpad");
    QTest::addColumn<QString>("text");

    const QString c = QStringLiteral("C");
    const QString unread = QStringLiteral("000000000000000000");
    const QString undriven = QStringLiteral("FFFFFFFFFFFFFFFFFF");

    // DS18B20 datasheet register values, two's complement in sixteenths.
    QTest::newRow("28: +125") << c << kDS18B20 << sixteenths(0x07D0) << "125.00 °C";
    QTest::newRow("28: +85 power-on") << c << kDS18B20 << sixteenths(0x0550) << "85.00 °C";
    QTest::newRow("28: +25.0625") << c << kDS18B20 << sixteenths(0x0191) << "25.06 °C";
    QTest::newRow("28: +10.125 tie away from zero")
        << c << kDS18B20 << sixteenths(0x00A2) << "10.13 °C";
    QTest::newRow("28: +0.5 no leading zero") << c << kDS18B20 << sixteenths(0x0008) << ".50 °C";
    QTest::newRow("28: 0") << c << kDS18B20 << sixteenths(0x0000) << ".00 °C";
    QTest::newRow("28: -0.5") << c << kDS18B20 << sixteenths(0xFFF8) << "-.50 °C";
    QTest::newRow("28: -10.125 tie away from zero")
        << c << kDS18B20 << sixteenths(0xFF5E) << "-10.13 °C";
    QTest::newRow("28: -25.0625") << c << kDS18B20 << sixteenths(0xFE6F) << "-25.06 °C";
    QTest::newRow("28: -55") << c << kDS18B20 << sixteenths(0xFC90) << "-55.00 °C";
    QTest::newRow("28: -0.0625 keeps its sign") << c << kDS18B20 << sixteenths(0xFFFF) << "-.06 °C";
    QTest::newRow("22: +25.0625") << c << kDS1822 << sixteenths(0x0191) << "25.06 °C";
    QTest::newRow("22: -10.125") << c << kDS1822 << sixteenths(0xFF5E) << "-10.13 °C";
    QTest::newRow("22: +0.5") << c << kDS1822 << sixteenths(0x0008) << ".50 °C";
    // Below 12 bits the lowest register bits are undefined: a sensor may leave them set.
    QTest::newRow("28: 9 bits, bits 2-0 set")
        << c << kDS18B20 << sixteenths(0x0197, 0x1F) << "25.00 °C";
    QTest::newRow("22: 9 bits, negative, bits 2-0 set")
        << c << kDS1822 << sixteenths(0xFF5F, 0x1F) << "-10.50 °C";

    // DS18S20 datasheet register values; the counts as a sensor at that temperature gives them.
    QTest::newRow("10: +85 power-on")
        << c << kDS18S20 << halfDegrees(0x00AA, 0x0C, 0x10) << "85.00 °C";
    QTest::newRow("10: +25") << c << kDS18S20 << halfDegrees(0x0032, 0x0C, 0x10) << "25.00 °C";
    QTest::newRow("10: +0.5") << c << kDS18S20 << halfDegrees(0x0001, 0x04, 0x10) << ".50 °C";
    QTest::newRow("10: 0") << c << kDS18S20 << halfDegrees(0x0000, 0x0C, 0x10) << ".00 °C";
    QTest::newRow("10: -0.5") << c << kDS18S20 << halfDegrees(0xFFFF, 0x04, 0x10) << "-.50 °C";
    QTest::newRow("10: -25") << c << kDS18S20 << halfDegrees(0xFFCE, 0x0C, 0x10) << "-25.00 °C";
    QTest::newRow("10: -55") << c << kDS18S20 << halfDegrees(0xFF92, 0x0C, 0x10) << "-55.00 °C";
    QTest::newRow("10: half-degree bit counts once")
        << c << kDS18S20 << halfDegrees(0x0033, 0x08, 0x10) << "25.25 °C";
    QTest::newRow("10: remain equals per degree")
        << c << kDS18S20 << halfDegrees(0x0000, 0x10, 0x10) << "-.25 °C";
    QTest::newRow("10: no remain")
        << c << kDS18S20 << halfDegrees(0x0032, 0x00, 0x10) << "25.75 °C";
    QTest::newRow("10: a count per degree other than 16")
        << c << kDS18S20 << halfDegrees(0x0032, 0x01, 0x03) << "25.42 °C";
    QTest::newRow("10: just below zero rounds to .00 without sign")
        << c << kDS18S20 << halfDegrees(0x0000, 0xC0, 0xFF) << ".00 °C";
    QTest::newRow("10: no count per degree")
        << c << kDS18S20 << halfDegrees(0x0032, 0x00, 0x00) << "?";
    QTest::newRow("10: remain above per degree")
        << c << kDS18S20 << halfDegrees(0x0032, 0x11, 0x10) << "?";

    // Nothing read: "?" whatever the family, tested before it.
    for (const QString& romId : {kDS18S20, kDS1822, kDS18B20, kOtherFamily}) {
        const QByteArray family = romId.right(2).toLatin1();
        QTest::newRow(("all zeros, family " + family).constData()) << c << romId << unread << "?";
        QTest::newRow(("all FFh, family " + family).constData()) << c << romId << undriven << "?";
    }
    QTest::newRow("other family") << c << kOtherFamily << sixteenths(0x0191) << "?????";
    QTest::newRow("other family, empty scratchpad") << c << kOtherFamily << ""
                                                    << "?????";

    // Texts no sensor sent.
    QTest::newRow("28: empty text") << c << kDS18B20 << ""
                                    << "?";
    QTest::newRow("28: short text") << c << kDS18B20 << "0191"
                                    << "?";
    QTest::newRow("28: register not hex") << c << kDS18B20 << "1C100CFF7F464B05G0"
                                          << "?";
    QTest::newRow("10: short text") << c << kDS18S20 << "0C0032"
                                    << "?";
    QTest::newRow("10: count per degree not hex") << c << kDS18S20 << "1CX00CFF7F464B0032"
                                                  << "?";
    QTest::newRow("10: count remain not hex") << c << kDS18S20 << "1C10 CFF7F464B0032"
                                              << "?";

    // The default locale's decimal separator, no grouping.
    const QString german = QStringLiteral("de_DE");
    QTest::newRow("German: 25,06") << german << kDS18B20 << sixteenths(0x0191) << "25,06 °C";
    QTest::newRow("German: -,50") << german << kDS18B20 << sixteenths(0xFFF8) << "-,50 °C";
    QTest::newRow("German: 125,00 has no grouping")
        << german << kDS18B20 << sixteenths(0x07D0) << "125,00 °C";
    QTest::newRow("German: 10 -25,00")
        << german << kDS18S20 << halfDegrees(0xFFCE, 0x0C, 0x10) << "-25,00 °C";
    QTest::newRow("US: 2047.94 has no grouping")
        << QStringLiteral("en_US") << kDS18B20 << sixteenths(0x7FFF) << "2047.94 °C";
}

void TestTemperatureText::temperatureText() {
    QFETCH(QString, locale);
    QFETCH(QString, romId);
    QFETCH(QString, scratchpad);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(TEMPERATURE_TEXT(romId, scratchpad), text);
}

Q_DECLARE_METATYPE(std::optional<double>)

void TestTemperatureText::celsius_data() {
    QTest::addColumn<QString>("romId");
    QTest::addColumn<QString>("scratchpad");
    QTest::addColumn<std::optional<double>>("celsius");

    const std::optional<double> none;
    // The register's own resolution, not the two decimals of the text.
    QTest::newRow("28: +25.0625") << kDS18B20 << sixteenths(0x0191) << std::optional(25.0625);
    QTest::newRow("28: -10.125") << kDS18B20 << sixteenths(0xFF5E) << std::optional(-10.125);
    QTest::newRow("28: -0.0625") << kDS18B20 << sixteenths(0xFFFF) << std::optional(-0.0625);
    QTest::newRow("28: 0") << kDS18B20 << sixteenths(0x0000) << std::optional(0.0);
    QTest::newRow("28: +85 power-on") << kDS18B20 << sixteenths(0x0550) << std::optional(85.0);
    QTest::newRow("22: -55") << kDS1822 << sixteenths(0xFC90) << std::optional(-55.0);
    // The bits below the resolution of the same scratchpad's configuration byte do not count.
    QTest::newRow("28: 9 bits, bits 2-0 set")
        << kDS18B20 << sixteenths(0x0197, 0x1F) << std::optional(25.0);
    QTest::newRow("28: 10 bits, bits 1-0 set")
        << kDS18B20 << sixteenths(0x0197, 0x3F) << std::optional(25.25);
    QTest::newRow("28: 11 bits, bit 0 set")
        << kDS18B20 << sixteenths(0x0197, 0x5F) << std::optional(25.375);
    QTest::newRow("28: 12 bits, every bit counts")
        << kDS18B20 << sixteenths(0x0197, 0x7F) << std::optional(25.4375);
    QTest::newRow("22: 9 bits, negative, bits 2-0 set")
        << kDS1822 << sixteenths(0xFF5F, 0x1F) << std::optional(-10.5);
    QTest::newRow("22: 10 bits, negative, bits 1-0 set")
        << kDS1822 << sixteenths(0xFF5F, 0x3F) << std::optional(-10.25);
    QTest::newRow("10: half-degree bit counts once")
        << kDS18S20 << halfDegrees(0x0033, 0x08, 0x10) << std::optional(25.25);
    QTest::newRow("10: remain equals per degree")
        << kDS18S20 << halfDegrees(0x0000, 0x10, 0x10) << std::optional(-0.25);
    QTest::newRow("10: a count per degree other than 16")
        << kDS18S20 << halfDegrees(0x0032, 0x01, 0x03) << std::optional(25.0 - 0.25 + 2.0 / 3.0);
    QTest::newRow("10: -25") << kDS18S20 << halfDegrees(0xFFCE, 0x0C, 0x10) << std::optional(-25.0);
    // Where the text shows "?" or "?????".
    QTest::newRow("10: no count per degree") << kDS18S20 << halfDegrees(0x0032, 0x00, 0x00) << none;
    QTest::newRow("28: all zeros") << kDS18B20 << QStringLiteral("000000000000000000") << none;
    QTest::newRow("28: all FFh") << kDS18B20 << QStringLiteral("FFFFFFFFFFFFFFFFFF") << none;
    QTest::newRow("28: short text") << kDS18B20 << QStringLiteral("0191") << none;
    QTest::newRow("other family") << kOtherFamily << sixteenths(0x0191) << none;
}

void TestTemperatureText::celsius() {
    QFETCH(QString, romId);
    QFETCH(QString, scratchpad);
    QFETCH(std::optional<double>, celsius);
    const std::optional<double> read = temperatureCelsius(romId, scratchpad);
    QCOMPARE(read.has_value(), celsius.has_value());
    if (celsius)
        QCOMPARE(*read, *celsius);
}

QTEST_GUILESS_MAIN(TestTemperatureText)
#include "tst_temperature_text.moc"
