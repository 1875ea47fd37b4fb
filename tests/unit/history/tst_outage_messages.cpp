#include "history/OutageMessages.h"

#include <QTest>

using namespace quentaris;

class TestOutageMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneMessagePerOutage_data();
    void oneMessagePerOutage();
};

void TestOutageMessages::oneMessagePerOutage_data() {
    // What each cycle tries to tell, and what the user sees.
    QTest::addColumn<QList<QStringList>>("cycles");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QList<int>>("endedBy"); // the cycles that ended an outage

    const QString silent = QStringLiteral("INTERFACE antwortet nicht !");
    const QString noSlave = QStringLiteral("SLAVE antwortet nicht !");

    QTest::newRow("ready bus") << QList<QStringList>{{}, {}} << QStringList() << QList<int>();
    QTest::newRow("outage over three cycles")
        << QList<QStringList>{{silent}, {silent}, {silent}} << QStringList{silent} << QList<int>();
    QTest::newRow("two messages in one cycle")
        << QList<QStringList>{{silent, noSlave}, {}} << QStringList{silent} << QList<int>{1};
    // The interface comes back but the slaves do not: still the same outage.
    QTest::newRow("the cause changes during the outage")
        << QList<QStringList>{{silent}, {noSlave}} << QStringList{silent} << QList<int>();
    QTest::newRow("a ready cycle ends the outage")
        << QList<QStringList>{{silent}, {}, {silent}, {noSlave}, {}, {noSlave}}
        << QStringList{silent, silent, noSlave} << QList<int>{1, 4};
}

void TestOutageMessages::oneMessagePerOutage() {
    QFETCH(QList<QStringList>, cycles);
    QFETCH(QStringList, told);
    QFETCH(QList<int>, endedBy);

    QStringList user;
    OutageMessages messages([&user](const QString& text) { user.append(text); });
    QList<int> ended;
    for (int cycle = 0; cycle < cycles.size(); ++cycle) {
        messages.cycleBegins();
        for (const QString& text : cycles[cycle])
            messages.showMessage(text);
        if (messages.cycleEnded())
            ended.append(cycle);
    }
    QCOMPARE(user, told);
    QCOMPARE(ended, endedBy);
}

QTEST_GUILESS_MAIN(TestOutageMessages)
#include "tst_outage_messages.moc"
