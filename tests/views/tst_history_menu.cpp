/*
 * Checks the Verlauf menu of the main window and the "Messreihe starten" dialog. The tests cover
 * the menu's place and entries, which entries are enabled while a measuring series runs, and the
 * caption that reports the series. They also cover the dialog's shortest-interval limit and
 * offered interval, and that ending the program stops a running series. startThroughTheDialog
 * registers a handler with whenShown, triggers the menu entry and returns what the handler
 * recorded. Caption checks call Timer_ANZEIGE_Timer directly, so the window title is refreshed
 * without waiting for the timer.
 */
#include "HistoryViewsBench.h"
#include "views/Form_MESSREIHE.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// The Verlauf menu's captions, in the order the menu must list them.
const QStringList kEntries{"Messreihe starten...", "Messreihe beenden", "Verlauf anzeigen...",
                           "Verlauf exportieren..."};

// First action with exactly this caption, or null when none has it.
QAction* entryCaptioned(QMenu* menu, const QString& caption) {
    for (QAction* entry : menu->actions()) {
        if (entry->text() == caption)
            return entry;
    }
    return nullptr;
}

// What the "Messreihe starten" dialog showed and did.
struct StartDialogSeen {
    // Value the spin box held when the dialog opened.
    int offered = 0;
    // Text of the Label_KUERZESTES label.
    QString shortest;
    // True when OK left the dialog visible, i.e. the value was refused.
    bool stayedOpen = false;
};

// Opens "Messreihe starten...", enters `interval` (none: leaves the offer) and presses OK; when
// the dialog is still open after that, notes it and presses Abbrechen.
StartDialogSeen startThroughTheDialog(HistoryViewsBench& bench, std::optional<int> interval) {
    // The handler fills seen while trigger runs, so the returned values come from the dialog only
    // if it was shown then.
    StartDialogSeen seen;
    whenShown<Form_MESSREIHE>(&bench.view, [&seen, interval](Form_MESSREIHE* dialog) {
        // The first QSpinBox in the dialog is taken as the interval field.
        auto* spin = dialog->findChild<QSpinBox*>();
        seen.offered = spin->value();
        seen.shortest = dialog->findChild<QLabel*>(QStringLiteral("Label_KUERZESTES"))->text();
        if (interval)
            spin->setValue(*interval);
        clickCaptioned(dialog, QStringLiteral("OK"));
        seen.stayedOpen = dialog->isVisible();
        if (seen.stayedOpen)
            clickCaptioned(dialog, QStringLiteral("Abbrechen"));
    });
    bench.trigger("MENUE_MESSREIHE_STARTEN");
    return seen;
}

} // namespace

class TestHistoryMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verlaufMenuFollowsDevicesWithItsEntries();
    void entriesFollowTheSeriesAndTheCaptionSaysIt();
    void startDialogRefusesBelowTheShortestInterval_data();
    void startDialogRefusesBelowTheShortestInterval();
    void startDialogOffersTheProgramsInterval();
    void endingTheProgramEndsTheSeries_data();
    void endingTheProgramEndsTheSeries();
};

void TestHistoryMenu::verlaufMenuFollowsDevicesWithItsEntries() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    QStringList titles;
    for (QAction* entry : bench.view.menuBar()->actions())
        titles.append(entry->text());
    // Verlauf must follow DEVICES directly. If both were missing, the indices -1 and 0 would
    // differ and the check would fail.
    QCOMPARE(titles.indexOf(QStringLiteral("Verlauf")),
             titles.indexOf(QStringLiteral("DEVICES")) + 1);

    auto* menu = bench.control<QMenu>("MENUE_VERLAUF");
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("Verlauf"));
    QStringList captions;
    for (QAction* entry : menu->actions())
        captions.append(entry->text());
    QCOMPARE(captions, kEntries);
}

void TestHistoryMenu::entriesFollowTheSeriesAndTheCaptionSaysIt() {
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    // Slaves are listed first so the series has sensors to measure.
    QVERIFY(bench.listSlaves());
    auto* menu = bench.control<QMenu>("MENUE_VERLAUF");
    QAction* start = entryCaptioned(menu, kEntries[0]);
    QAction* end = entryCaptioned(menu, kEntries[1]);
    QVERIFY(start && end);
    // While idle, start is enabled and end is not.
    QVERIFY(start->isEnabled());
    QVERIFY(!end->isEnabled());
    bench.view.Timer_ANZEIGE_Timer();
    const QString idleCaption = bench.view.windowTitle();
    QVERIFY(!idleCaption.contains(QStringLiteral("Messreihe")));

    // Two seconds above the shortest, so the dialog cannot refuse the value.
    const int interval = bench.shortestInterval() + 2;
    const StartDialogSeen seen = startThroughTheDialog(bench, interval);

    QVERIFY(!seen.stayedOpen);
    QVERIFY(bench.view.series().running());
    QVERIFY(!start->isEnabled());
    QVERIFY(end->isEnabled());
    bench.view.Timer_ANZEIGE_Timer();
    // A running series appends its interval to the idle caption, e.g. "  Messreihe alle 7 s" when
    // the shortest interval is 5.
    QCOMPARE(bench.view.windowTitle(),
             idleCaption + QStringLiteral("  Messreihe alle %1 s").arg(interval));
    QCOMPARE(bench.sim.messages.texts, QStringList());

    // Triggering end stops the series without any dialog.
    end->trigger();

    QVERIFY(!bench.view.series().running());
    QVERIFY(start->isEnabled());
    QVERIFY(!end->isEnabled());
    bench.view.Timer_ANZEIGE_Timer();
    QCOMPARE(bench.view.windowTitle(), idleCaption);
}

void TestHistoryMenu::startDialogRefusesBelowTheShortestInterval_data() {
    // 1 gives shortest - 1, which must be refused; 0 gives the shortest itself; -30 gives shortest
    // + 30.
    QTest::addColumn<int>("belowShortest"); // seconds below the shortest interval
    QTest::addColumn<bool>("started");

    QTest::newRow("a second below: refused, the dialog stays") << 1 << false;
    QTest::newRow("the shortest itself: started") << 0 << true;
    QTest::newRow("longer: started") << -30 << true;
}

void TestHistoryMenu::startDialogRefusesBelowTheShortestInterval() {
    QFETCH(int, belowShortest);
    QFETCH(bool, started);
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.listSlaves());
    const int shortest = bench.shortestInterval();
    // At least 2, so shortest - 1 is still a positive interval to enter.
    QVERIFY2(shortest >= 2, qPrintable(QString::number(shortest)));
    // Spied before starting so the first cycle, which runs at once, is caught. QTRY_COMPARE below
    // keeps processing events until it is logged or time runs out.
    QSignalSpy logged(&bench.view.series(), &MeasuringSeries::cycleLogged);

    const StartDialogSeen seen = startThroughTheDialog(bench, shortest - belowShortest);

    QCOMPARE(seen.shortest,
             QStringLiteral("Kürzestes Intervall an diesem Bus: %1 s").arg(shortest));
    QCOMPARE(seen.stayedOpen, !started);
    QCOMPARE(bench.view.series().running(), started);
    if (started) {
        QCOMPARE(bench.view.series().intervalSeconds(), shortest - belowShortest);
        QCOMPARE(bench.sim.messages.texts, QStringList());
        // The first cycle runs at once.
        QTRY_COMPARE(logged.size(), 1);
    } else {
        QCOMPARE(bench.sim.messages.texts.size(), 1);
        // The refusal message names the shortest interval.
        QVERIFY2(bench.sim.messages.texts[0].contains(QString::number(shortest)),
                 qPrintable(bench.sim.messages.texts[0]));
        QCOMPARE(logged.size(), 0);
    }
}

void TestHistoryMenu::startDialogOffersTheProgramsInterval() {
    ProgramFolder folder;
    QVERIFY(folder.valid());
    SimStation sim;
    // No bench here. The third constructor argument is what the dialog must offer, as the
    // comparison with 5 checks.
    Form_HAUPT view(sim.station, folder.path(), 5);
    int offered = 0;
    whenShown<Form_MESSREIHE>(&view, [&offered](Form_MESSREIHE* dialog) {
        offered = dialog->findChild<QSpinBox*>()->value();
        // Abbrechen must not start a series.
        clickCaptioned(dialog, QStringLiteral("Abbrechen"));
    });

    view.findChild<QAction*>(QStringLiteral("MENUE_MESSREIHE_STARTEN"))->trigger();

    QCOMPARE(offered, 5);
    QVERIFY(!view.series().running());
}

void TestHistoryMenu::endingTheProgramEndsTheSeries_data() {
    QTest::addColumn<QString>("end"); // an entry of the main window; empty: closing it

    QTest::newRow("Beenden") << "MENUE_BEENDEN";
    QTest::newRow("closing the main window") << "";
}

void TestHistoryMenu::endingTheProgramEndsTheSeries() {
    QFETCH(QString, end);
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.listSlaves());
    // The window is shown so that close() really closes it.
    bench.view.show();
    QVERIFY(bench.view.series().start(bench.shortestInterval()));
    // Spied after the start, so the only runningChanged expected is the stop.
    QSignalSpy stopped(&bench.view.series(), &MeasuringSeries::runningChanged);

    if (end.isEmpty())
        bench.view.close();
    else
        bench.trigger(qPrintable(end));

    // Both ways of ending tell the station's link that it is ending.
    QVERIFY(bench.sim.link().ending());
    QVERIFY(!bench.view.series().running());
    QCOMPARE(stopped.size(), 1);
    // Exactly one change, to not running.
    QCOMPARE(stopped[0][0].toBool(), false);
}

QTEST_MAIN(TestHistoryMenu)
#include "tst_history_menu.moc"
