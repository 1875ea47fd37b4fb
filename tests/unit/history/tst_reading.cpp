#include "history/Reading.h"

#include <QTest>

using namespace quentaris;

Q_DECLARE_METATYPE(ReadingOutcome)

class TestReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdictWords_data();
    void verdictWords();
};

void TestReading::verdictWords_data() {
    QTest::addColumn<ReadingOutcome>("verdict");
    QTest::addColumn<QString>("word");

    QTest::newRow("checked") << ReadingOutcome::Checked << "checked";
    QTest::newRow("damaged") << ReadingOutcome::Damaged << "damaged";
    QTest::newRow("power-on") << ReadingOutcome::PowerOn << "power-on";
    QTest::newRow("no answer") << ReadingOutcome::NoAnswer << "no answer";
}

void TestReading::verdictWords() {
    QFETCH(ReadingOutcome, verdict);
    QFETCH(QString, word);
    QCOMPARE(verdictWord(verdict), word);
}

QTEST_GUILESS_MAIN(TestReading)
#include "tst_reading.moc"
