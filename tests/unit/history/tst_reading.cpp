#include "history/LogSchema.h"
#include "history/Reading.h"

#include <QTest>

using namespace quentaris;

Q_DECLARE_METATYPE(ReadingOutcome)

class TestReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdictWordsAndLogCodes_data();
    void verdictWordsAndLogCodes();
    void unknownLogCodeIsNoAnswer();
};

void TestReading::verdictWordsAndLogCodes_data() {
    QTest::addColumn<ReadingOutcome>("verdict");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("logCode"); // fixed by the log's file format

    QTest::newRow("checked") << ReadingOutcome::Checked << "checked" << 0;
    QTest::newRow("damaged") << ReadingOutcome::Damaged << "damaged" << 1;
    QTest::newRow("power-on") << ReadingOutcome::PowerOn << "power-on" << 2;
    QTest::newRow("no answer") << ReadingOutcome::NoAnswer << "no answer" << 3;
    QTest::newRow("implausible") << ReadingOutcome::Implausible << "implausible" << 4;
}

void TestReading::verdictWordsAndLogCodes() {
    QFETCH(ReadingOutcome, verdict);
    QFETCH(QString, word);
    QFETCH(int, logCode);
    QCOMPARE(verdictWord(verdict), word);
    QCOMPARE(logVerdictCode(verdict), logCode);
    QCOMPARE(logVerdictOf(logCode), verdict);
}

void TestReading::unknownLogCodeIsNoAnswer() {
    // A verdict of a later version, or a number no version wrote.
    for (const int code : {5, -1})
        QCOMPARE(logVerdictOf(code), ReadingOutcome::NoAnswer);
}

QTEST_GUILESS_MAIN(TestReading)
#include "tst_reading.moc"
