#include "history/OutageMessages.h"

#include "RecordingMessages.h"

#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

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

    const QString silent = QStringLiteral("INTERFACE antwortet nicht !");
    const QString noSlave = QStringLiteral("SLAVE antwortet nicht !");

    QTest::newRow("ready bus") << QList<QStringList>{{}, {}} << QStringList();
    QTest::newRow("outage over three cycles")
        << QList<QStringList>{{silent}, {silent}, {silent}} << QStringList{silent};
    QTest::newRow("two messages in one cycle")
        << QList<QStringList>{{silent, noSlave}} << QStringList{silent};
    // The interface comes back but the slaves do not: still the same outage.
    QTest::newRow("the cause changes during the outage")
        << QList<QStringList>{{silent}, {noSlave}} << QStringList{silent};
    QTest::newRow("a ready cycle ends the outage")
        << QList<QStringList>{{silent}, {}, {silent}, {noSlave}, {}, {noSlave}}
        << QStringList{silent, silent, noSlave};
}

void TestOutageMessages::oneMessagePerOutage() {
    QFETCH(QList<QStringList>, cycles);
    QFETCH(QStringList, told);

    RecordingMessages user;
    OutageMessages messages(user);
    for (const QStringList& cycle : cycles) {
        messages.cycleBegins();
        for (const QString& text : cycle)
            messages.showMessage(text);
        messages.cycleEnded();
    }
    QCOMPARE(user.texts, told);
}

QTEST_GUILESS_MAIN(TestOutageMessages)
#include "tst_outage_messages.moc"
