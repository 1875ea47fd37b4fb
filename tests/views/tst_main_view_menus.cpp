#include "MainWindowBench.h"
#include "sim/SlaveList.h"
#include "views/Form_HAND.h"

#include <QMenu>

using namespace quentaris;
using namespace quentaris::testing;

class TestMainViewMenus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionShowsThePortAndTheSlavesFound();
    void handOpensOneConsoleAndBringsItBack();
    void comMenuIsGreyedWhileAnOperationRuns();
};

void TestMainViewMenus::captionShowsThePortAndTheSlavesFound() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    QCOMPARE(bench.view.windowTitle(), QStringLiteral("Form1"));
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,10,01"));
    bench.sim.port.close();
    bench.sim.port.setPortNumber(2);
    bench.click("Command_SEARCH");

    QTRY_COMPARE(bench.view.windowTitle(), QStringLiteral("COM2  4800,n,8,1  0  True  3 Slaves"));
    QVERIFY(bench.control<QAction>("MENUE_DTR")->isChecked());
    QVERIFY(bench.control<QAction>("MENUE_RTS")->isChecked());
}

void TestMainViewMenus::handOpensOneConsoleAndBringsItBack() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    bench.trigger("MENUE_HAND");
    QList<Form_HAND*> consoles = bench.view.findChildren<Form_HAND*>();
    QCOMPARE(consoles.size(), 1);
    QVERIFY(consoles.first()->isVisible());

    bench.trigger("MENUE_HAND");
    QCOMPARE(bench.view.findChildren<Form_HAND*>().size(), 1);

    // Closed, it is gone; "Hand" makes a fresh one.
    consoles.first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(bench.view.findChildren<Form_HAND*>().isEmpty());
    bench.trigger("MENUE_HAND");
    QCOMPARE(bench.view.findChildren<Form_HAND*>().size(), 1);
    QVERIFY(bench.view.findChildren<Form_HAND*>().first()->isVisible());
}

void TestMainViewMenus::comMenuIsGreyedWhileAnOperationRuns() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    auto* comMenu = bench.control<QMenu>("MENUE_COMPORT");
    QVERIFY(comMenu->menuAction()->isEnabled());
    bool greyedDuring = false;
    bench.sim.device.onFrame = [&](const sim::Frame&) {
        greyedDuring = !comMenu->menuAction()->isEnabled();
    };

    bench.click("Command_RESET");

    QVERIFY(greyedDuring);
    QVERIFY(comMenu->menuAction()->isEnabled());
}

QTEST_MAIN(TestMainViewMenus)
#include "tst_main_view_menus.moc"
