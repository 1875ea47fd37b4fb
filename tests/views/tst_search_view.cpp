#include "MainWindowBench.h"
#include "sim/SlaveList.h"

#include <QPlainTextEdit>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;

class TestSearchView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuOpensTheViewWithoutSearching();
    void ownButtonSearchesAndClosesWhenTicked_data();
    void ownButtonSearchesAndClosesWhenTicked();
    void abortedSearchLeavesTheViewLoadedHidden();
    void viewClosedMidSearchStaysClosedAndTheSearchCompletes();
};

void TestSearchView::menuOpensTheViewWithoutSearching() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    bench.trigger("MENUE_SEARCH");

    Form_SEARCH& search = bench.view.searchView();
    QVERIFY(search.isVisible());
    QVERIFY(search.loaded());
    QVERIFY(bench.sim.device.frames().isEmpty());
    QCOMPARE(bench.searchControl<QPlainTextEdit>("Text_SEARCH")->toPlainText(), QString());
    QCOMPARE(bench.searchControl<QLineEdit>("Text_ROM_ID_STRING")->text(), QString());
    QVERIFY(bench.found().isEmpty());
    QVERIFY(bench.searchControl<QCheckBox>("Check_SCHLIESSEN")->isChecked());
    // The caption timer takes over from the design caption.
    QTRY_COMPARE(search.windowTitle(), QStringLiteral("0 Slaves found   "));

    // Opening it again brings no second window and keeps what it shows.
    bench.searchControl<QLineEdit>("Text_ROM_ID_STRING")->setText(QStringLiteral("kept"));
    bench.trigger("MENUE_SEARCH");
    QCOMPARE(bench.searchControl<QLineEdit>("Text_ROM_ID_STRING")->text(), QStringLiteral("kept"));
}

void TestSearchView::ownButtonSearchesAndClosesWhenTicked_data() {
    QTest::addColumn<bool>("closeWhenDone");
    QTest::newRow("ticked: closes") << true;
    QTest::newRow("unticked: stays with its log") << false;
}

void TestSearchView::ownButtonSearchesAndClosesWhenTicked() {
    QFETCH(bool, closeWhenDone);
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,10,22"));
    bench.trigger("MENUE_SEARCH");
    bench.searchControl<QCheckBox>("Check_SCHLIESSEN")->setChecked(closeWhenDone);

    QTest::mouseClick(bench.searchControl<QPushButton>("Command_SEARCH"), Qt::LeftButton);

    Form_SEARCH& search = bench.view.searchView();
    QCOMPARE(search.loaded(), !closeWhenDone);
    QCOMPARE(search.isVisible(), !closeWhenDone);
    QCOMPARE(bench.sim.table().SLAVE_COUNT, 3);
    // The main list agrees with the count: the last slave found is listed too.
    QCOMPARE(bench.lines().size(), 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(bench.lines().at(row).contains(bench.sim.table().SLAVE_ROM[row]));
    if (!closeWhenDone) {
        QCOMPARE(bench.found().size(), 3);
        QCOMPARE(bench.searchControl<QLineEdit>("Text_ROM_ID_STRING")->text(),
                 bench.found().last());
        const QString log = bench.searchControl<QPlainTextEdit>("Text_SEARCH")->toPlainText();
        QCOMPARE(log.count(QLatin1Char('\n')), 64);
        QVERIFY(log.startsWith(QStringLiteral("00  ")));
    }
}

void TestSearchView::abortedSearchLeavesTheViewLoadedHidden() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,28"));
    // The second pass finds nobody answering its reset.
    int echoes = 0;
    bench.sim.device.onFrame = [&](const sim::Frame& frame) {
        if (frame.command == 'V' && ++echoes == 2)
            bench.sim.device.setFault(DeviceFault::NoPresence, true);
    };

    bench.click("Command_SEARCH");

    Form_SEARCH& search = bench.view.searchView();
    QCOMPARE(bench.sim.messages.texts, QStringList{QStringLiteral("SLAVE antwortet nicht !")});
    QVERIFY(search.loaded());
    QVERIFY(!search.isVisible());
    QCOMPARE(bench.sim.table().SLAVE_COUNT, 1);
    QCOMPARE(bench.lines().size(), 1);

    // Opened afterwards, it shows the code found before the abort.
    bench.trigger("MENUE_SEARCH");
    QVERIFY(search.isVisible());
    QCOMPARE(bench.found(), QStringList{bench.sim.table().SLAVE_ROM[0]});
    QCOMPARE(bench.searchControl<QLineEdit>("Text_ROM_ID_STRING")->text(),
             bench.sim.table().SLAVE_ROM[0]);
}

void TestSearchView::viewClosedMidSearchStaysClosedAndTheSearchCompletes() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,10,22"));
    bench.trigger("MENUE_SEARCH");
    bench.searchControl<QCheckBox>("Check_SCHLIESSEN")->setChecked(false);
    int frames = 0;
    bench.sim.device.onFrame = [&](const sim::Frame&) {
        if (++frames == 150)
            bench.view.searchView().close();
    };

    QTest::mouseClick(bench.searchControl<QPushButton>("Command_SEARCH"), Qt::LeftButton);

    Form_SEARCH& search = bench.view.searchView();
    QVERIFY(frames > 300);
    QVERIFY(!search.isVisible());
    QVERIFY(!search.loaded());
    QCOMPARE(bench.sim.table().SLAVE_COUNT, 3);
    for (int row = 0; row < 3; ++row)
        QVERIFY(bench.sim.table().inUse(row));

    // Loaded again, it starts fresh.
    bench.trigger("MENUE_SEARCH");
    QVERIFY(bench.found().isEmpty());
    QCOMPARE(bench.searchControl<QPlainTextEdit>("Text_SEARCH")->toPlainText(), QString());
    QVERIFY(bench.searchControl<QCheckBox>("Check_SCHLIESSEN")->isChecked());
}

QTEST_MAIN(TestSearchView)
#include "tst_search_view.moc"
