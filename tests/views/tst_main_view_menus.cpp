#include "MainWindowBench.h"
#include "sim/SlaveList.h"

#include <QMenu>
#include <QWindow>

using namespace quentaris;
using namespace quentaris::testing;

class TestMainViewMenus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionShowsThePortAndTheSlavesFound();
    void handOpensOneConsoleAndBringsItBack();
    void consoleGoesWithTheProgram_data();
    void consoleGoesWithTheProgram();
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
    bench.view.show();
    bench.trigger("MENUE_HAND");
    QList<Form_HAND*> consoles = MainWindowBench::consoles();
    QCOMPARE(consoles.size(), 1);
    Form_HAND* console = consoles.first();
    QVERIFY(console->isVisible());
    // A window of its own without owner: the main view can come to the front over it.
    QVERIFY(console->isWindow());
    QCOMPARE(console->parentWidget(), nullptr);
    QVERIFY(console->windowHandle());
    QCOMPARE(console->windowHandle()->transientParent(), nullptr);

    bench.trigger("MENUE_HAND");
    QCOMPARE(MainWindowBench::consoles(), consoles);

    // Closed, it is gone; "Hand" makes a fresh one.
    console->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(MainWindowBench::consoles().isEmpty());
    bench.trigger("MENUE_HAND");
    QCOMPARE(MainWindowBench::consoles().size(), 1);
    QVERIFY(MainWindowBench::consoles().first()->isVisible());
}

void TestMainViewMenus::consoleGoesWithTheProgram_data() {
    QTest::addColumn<QString>("end"); // the entry that ends the program; empty: none

    QTest::newRow("Beenden: closed and deleted") << "MENUE_BEENDEN";
    QTest::newRow("END in the console: closed and deleted") << "MENUE_END";
    QTest::newRow("main window deleted with the console open") << "";
}

void TestMainViewMenus::consoleGoesWithTheProgram() {
    QFETCH(QString, end);
    QPointer<Form_HAND> console;
    {
        MainWindowBench bench;
        QVERIFY(bench.valid());
        bench.view.show();
        bench.trigger("MENUE_HAND");
        console = MainWindowBench::consoles().value(0);
        QVERIFY(console);

        if (!end.isEmpty()) {
            QWidget* owner = end == u"MENUE_END" ? static_cast<QWidget*>(console) : &bench.view;
            owner->findChild<QAction*>(end)->trigger();
            QVERIFY(bench.sim.link().ending());
            QVERIFY(!console->isVisible());
            QVERIFY(!bench.view.isVisible());
            // Gone when the program's loop deletes what closing left for it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!console);
        }
    }
    QVERIFY(!console);
    QVERIFY(MainWindowBench::consoles().isEmpty());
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
