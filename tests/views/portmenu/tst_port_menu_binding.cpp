/*
 * Tests PortMenuBinding, which ties the actions of a window's "COM" menu to a PortMenu on a
 * simulated station. BoundMenu builds the menu with the object names and order the main view uses
 * and only then creates the binding. The tests trigger actions, then check the actions' checked
 * and enabled states together with the simulated port.
 */
#include "SimStation.h"
#include "link/PortMenu.h"
#include "views/PortMenuBinding.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// A window with the "COM" menu as the main view has it, bound to a port menu on the simulated
// bus interface.
struct BoundMenu {
    BoundMenu() {
        comMenu = window.menuBar()->addMenu(QStringLiteral("COM"));
        comMenu->setObjectName(QStringLiteral("MENUE_COMPORT"));
        const auto add = [this](const QString& name, const QString& text) {
            QAction* entry = comMenu->addAction(text);
            entry->setObjectName(name);
            return entry;
        };
        add(QStringLiteral("MENUE_COMPORT_SUCHE"), QStringLiteral("COM suche...."));
        add(QStringLiteral("MENUE_SUCHE_INTERFACE"), QStringLiteral("INTERFACE suche..."));
        // Entry i is captioned COM-(i+1) and stands for port i+1. With ports 2 and 5 openable,
        // entries 1 and 4 are the ones enabled.
        for (int i = 0; i < PortMenu::kEntryCount; ++i)
            entries.append(
                add(QStringLiteral("MENUE_COM_%1").arg(i), QStringLiteral("COM-%1").arg(i + 1)));
        add(QStringLiteral("MENUE_OPEN"), QStringLiteral("Open"));
        add(QStringLiteral("MENUE_CLOSE"), QStringLiteral("Close"));
        dtr = add(QStringLiteral("MENUE_DTR"), QStringLiteral("DTR"));
        rts = add(QStringLiteral("MENUE_RTS"), QStringLiteral("RTS"));
        // Created after every action exists, so the binding finds all of them when it is built.
        new PortMenuBinding(window, menu);
    }

    QAction* entry(const char* name) { return window.findChild<QAction*>(name); }

    SimStation sim;
    // Declared after sim, because it is built from the link, gate and messages of sim.station.
    PortMenu menu{sim.station.link, sim.station.gate, sim.station.messages};
    QMainWindow window;
    QMenu* comMenu = nullptr;
    QList<QAction*> entries;
    QAction* dtr = nullptr;
    QAction* rts = nullptr;
};

} // namespace

class TestPortMenuBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marksAndEnabledStatesFollowTheMenu();
    void clickingAMarkChangesNothing();
    void menuGreysWhileAnOperationRuns();
};

void TestPortMenuBinding::marksAndEnabledStatesFollowTheMenu() {
    BoundMenu bound;
    bound.sim.port.setOpenablePorts(QSet<int>{2, 5});

    // The search enables only the openable ports, marks the first one found and selects port 2.
    bound.entry("MENUE_COMPORT_SUCHE")->trigger();
    for (int i = 0; i < PortMenu::kEntryCount; ++i) {
        QCOMPARE(bound.entries[i]->isEnabled(), i == 1 || i == 4);
        QCOMPARE(bound.entries[i]->isChecked(), i == 1);
    }
    QCOMPARE(bound.sim.port.portNumber(), 2);

    bound.entries[4]->trigger();
    QVERIFY(bound.entries[4]->isChecked());
    QVERIFY(!bound.entries[1]->isChecked());
    QCOMPARE(bound.sim.port.portNumber(), 5);
    QVERIFY(bound.sim.port.isOpen());

    bound.entry("MENUE_CLOSE")->trigger();
    QVERIFY(!bound.sim.port.isOpen());
    bound.entry("MENUE_OPEN")->trigger();
    QVERIFY(bound.sim.port.isOpen());
    // Open and Close leave the mark where it was.
    QVERIFY(bound.entries[4]->isChecked());
}

void TestPortMenuBinding::clickingAMarkChangesNothing() {
    BoundMenu bound;
    bound.entries[2]->trigger();
    QVERIFY(bound.entries[2]->isChecked());
    // Choosing the marked port again keeps its mark; Qt alone would take it away.
    bound.entries[2]->trigger();
    QVERIFY(bound.entries[2]->isChecked());

    QVERIFY(!bound.dtr->isChecked());
    // A display tick of the port menu checks DTR and RTS, and triggering those actions afterwards
    // does not uncheck them.
    bound.menu.Timer_ANZEIGE_Timer(0);
    QVERIFY(bound.dtr->isChecked());
    QVERIFY(bound.rts->isChecked());
    bound.dtr->trigger();
    bound.rts->trigger();
    QVERIFY(bound.dtr->isChecked());
    QVERIFY(bound.rts->isChecked());
}

void TestPortMenuBinding::menuGreysWhileAnOperationRuns() {
    BoundMenu bound;
    QVERIFY(bound.comMenu->menuAction()->isEnabled());
    bool greyedInside = false;
    // While an operation runs through the gate the whole COM menu is greyed, and it is enabled
    // again afterwards.
    bound.sim.station.gate.run([&] { greyedInside = !bound.comMenu->menuAction()->isEnabled(); });
    QVERIFY(greyedInside);
    QVERIFY(bound.comMenu->menuAction()->isEnabled());

    // During the interface search itself.
    bound.sim.device.onFrame = [&](const sim::Frame&) {
        // greyedInside is still true from above, and each frame of the interface search ANDs in
        // the greyed state. A single frame seen with the menu enabled therefore fails the check.
        greyedInside = greyedInside && !bound.comMenu->menuAction()->isEnabled();
    };
    bound.entry("MENUE_SUCHE_INTERFACE")->trigger();
    QVERIFY(greyedInside);
    QCOMPARE(bound.sim.messages.texts, QStringList{"COM 1"});
    QVERIFY(bound.comMenu->menuAction()->isEnabled());
}

QTEST_MAIN(TestPortMenuBinding)
#include "tst_port_menu_binding.moc"
