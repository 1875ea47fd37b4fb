#include "hex/NumberText.h"

#include <QTest>
#include <cmath>

using namespace quentaris;

class TestNumberText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leadingNumber_data();
    void leadingNumber();
    void roundToInt16_data();
    void roundToInt16();
};

void TestNumberText::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "12" << 12.0;
    QTest::newRow("blanks around") << " 3 " << 3.0;
    QTest::newRow("blanks between digits") << "1 2" << 12.0;
    QTest::newRow("tab and line feed skipped") << "\t1\n2" << 12.0;
    QTest::newRow("stops at a letter") << "3 bytes" << 3.0;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("exponent D with sign") << "25D-1" << 2.5;
    QTest::newRow("exponent without digits is no exponent") << "4e" << 4.0;
    QTest::newRow("hex") << "&H10" << 16.0;
    QTest::newRow("hex lower case") << "&hff" << 255.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("hex stops at a non-digit") << "&H1G" << 1.0;
    QTest::newRow("carriage return ends it") << "5\r6" << 5.0;
    QTest::newRow("sign alone") << "-" << 0.0;
}

void TestNumberText::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(quentaris::leadingNumber(text), value);
}

void TestNumberText::roundToInt16_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("rounded");

    QTest::newRow("half to even down") << 0.5 << true << 0;
    QTest::newRow("half to even up") << 1.5 << true << 2;
    QTest::newRow("two and a half") << 2.5 << true << 2;
    QTest::newRow("negative half") << -2.5 << true << -2;
    QTest::newRow("nearest") << 2.6 << true << 3;
    QTest::newRow("largest") << 32767.0 << true << 32767;
    QTest::newRow("rounds past the top") << 32767.5 << false << 0;
    QTest::newRow("smallest") << -32768.0 << true << -32768;
    QTest::newRow("too large") << 99999.0 << false << 0;
    QTest::newRow("infinite") << double(INFINITY) << false << 0;
    QTest::newRow("not a number") << double(NAN) << false << 0;
}

void TestNumberText::roundToInt16() {
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(int, rounded);
    const std::optional<qint16> result = quentaris::roundToInt16(value);
    QCOMPARE(result.has_value(), fits);
    if (fits)
        QCOMPARE(int(*result), rounded);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
