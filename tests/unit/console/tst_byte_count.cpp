#include "console/ManualConsole.h"

#include <QLocale>
#include <QTest>

using namespace quentaris;

class TestByteCount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void countBoxIsReadLeniently_data();
    void countBoxIsReadLeniently();
};

void TestByteCount::initTestCase() {
    // A comma locale must not change how the count is read or written back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void TestByteCount::countBoxIsReadLeniently_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("count"); // -1: beyond 16 bits, nothing is read

    QTest::newRow("design value") << "9"
                                  << "9" << 9;
    QTest::newRow("no number") << "abc"
                               << "0" << 0;
    QTest::newRow("number then text") << "3 bytes"
                                      << "3" << 3;
    QTest::newRow("blanks anywhere") << " 1 2\t"
                                     << "12" << 12;
    QTest::newRow("hex") << "&H1F"
                         << "31" << 31;
    QTest::newRow("octal") << "&O17"
                           << "15" << 15;
    QTest::newRow("half to even, down") << "2.5"
                                        << "2.5" << 2;
    QTest::newRow("half to even, up") << "3.5"
                                      << "3.5" << 4;
    QTest::newRow("comma ends the number") << "2,5"
                                           << "2" << 2;
    QTest::newRow("exponent") << "1e3"
                              << "1000" << 1000;
    QTest::newRow("negative zero") << "-0"
                                   << "0" << 0;
    QTest::newRow("negative") << "-7"
                              << "-7" << -7;
    QTest::newRow("largest") << "32767"
                             << "32767" << 32767;
    QTest::newRow("one too many") << "32768"
                                  << "32768" << -1;
    QTest::newRow("rounds beyond") << "32767.5"
                                   << "32767.5" << -1;
    QTest::newRow("far below") << "-40000"
                               << "-40000" << -1;
    QTest::newRow("huge, still plain") << "1e20"
                                       << "100000000000000000000" << -1;
}

void TestByteCount::countBoxIsReadLeniently() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, count);

    const ByteCount parsed = ManualConsole::parseByteCount(typed);
    QCOMPARE(parsed.text, shown);
    QCOMPARE(parsed.count, count == -1 ? std::nullopt : std::optional<int>(count));
}

QTEST_GUILESS_MAIN(TestByteCount)
#include "tst_byte_count.moc"
