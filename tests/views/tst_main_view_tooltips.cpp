#include "MainWindowBench.h"
#include "views/Form_HAND.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolTip>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

enum class View { Main, Search, Console };

// A caption as QAction turns it into a tooltip when none is set: without mnemonic marks and
// dots. A tooltip equal to this says nothing the caption does not.
QString bare(QString text) {
    text.remove(u'&');
    text.remove(u'.');
    return text.trimmed();
}

bool isDashLine(const QString& text) {
    static const QRegularExpression dashes(QStringLiteral("^-{2,}$"));
    return dashes.match(text).hasMatch();
}

bool saysMore(const QString& tip, const QString& caption) {
    return !tip.isEmpty() && bare(tip) != bare(caption);
}

// The three windows, each on its own: the console is not made a child of the main window, so
// that walking one window never reaches into another.
struct ViewsBench {
    MainWindowBench main;
    Form_HAND console{main.sim.station};

    QWidget& view(View which) {
        switch (which) {
        case View::Main:
            return main.view;
        case View::Search:
            return main.view.searchView();
        case View::Console:
            return console;
        }
        Q_UNREACHABLE();
    }
    QObject* control(View which, const QString& name) {
        auto* found = view(which).findChild<QObject*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QString toolTip(View which, const QString& name) {
        QObject* found = control(which, name);
        if (auto* action = qobject_cast<QAction*>(found))
            return action->toolTip();
        return qobject_cast<QWidget*>(found)->toolTip();
    }

    QStringList frames() const {
        QStringList texts;
        for (const sim::Frame& frame : main.sim.device.frames())
            texts.append(QStringLiteral("%1 %2")
                             .arg(QChar(frame.command))
                             .arg(frame.parameter, 2, 16, QChar(u'0'))
                             .toUpper());
        return texts;
    }
};

} // namespace

Q_DECLARE_METATYPE(View)

class TestMainViewTooltips : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyButtonAndEntrySaysWhatItDoes_data();
    void everyButtonAndEntrySaysWhatItDoes();
    void menuBarShowsItsEntriesTooltips_data();
    void menuBarShowsItsEntriesTooltips();
    void keyTooltips_data();
    void keyTooltips();
    void consoleButtonsNameWhatTheySend_data();
    void consoleButtonsNameWhatTheySend();
};

void TestMainViewTooltips::everyButtonAndEntrySaysWhatItDoes_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("entries");
    // Buttons include the check boxes; entries the menus themselves, the dash lines and the list
    // line's context entries.
    QTest::newRow("main view") << View::Main << 8 << 42;
    QTest::newRow("search view") << View::Search << 3 << 1;
    QTest::newRow("console") << View::Console << 45 << 5;
}

void TestMainViewTooltips::everyButtonAndEntrySaysWhatItDoes() {
    QFETCH(View, view);
    QFETCH(int, buttons);
    QFETCH(int, entries);
    ViewsBench bench;
    QWidget& window = bench.view(view);
    QStringList wrong;
    int buttonsSeen = 0;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Without a caption is Qt's own button, the menu bar's overflow arrow. A window of its
        // own, such as the series' notices with their OK, is a dialog, not part of this view.
        if (button->text().isEmpty() || button->window() != &window)
            continue;
        ++buttonsSeen;
        if (!saysMore(button->toolTip(), button->text()))
            wrong.append(button->objectName());
    }
    int entriesSeen = 0;
    for (const QAction* entry : window.findChildren<QAction*>()) {
        // A menu title is checked with its menu below.
        if (entry->text().isEmpty() || entry->menu())
            continue;
        ++entriesSeen;
        // The dash lines only divide the menu; a tooltip there would be noise.
        if (saysMore(entry->toolTip(), entry->text()) == isDashLine(entry->text()))
            wrong.append(entry->text());
    }
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        // Unnamed is the menu bar's own overflow menu, which Qt fills.
        if (menu->objectName().isEmpty())
            continue;
        ++entriesSeen;
        if (!saysMore(menu->toolTip(), menu->title()))
            wrong.append(menu->title());
        if (!menu->toolTipsVisible())
            wrong.append(menu->title() + QStringLiteral(" hides its entries' tooltips"));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    QCOMPARE(buttonsSeen, buttons);
    QCOMPARE(entriesSeen, entries);
}

void TestMainViewTooltips::menuBarShowsItsEntriesTooltips_data() {
    QTest::addColumn<View>("view");
    QTest::newRow("main view") << View::Main;
    QTest::newRow("search view") << View::Search;
    QTest::newRow("console") << View::Console;
}

void TestMainViewTooltips::menuBarShowsItsEntriesTooltips() {
    QFETCH(View, view);
    ViewsBench bench;
    QWidget& window = bench.view(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* bar = window.findChild<QMenuBar*>();
    QVERIFY(bar);

    // Neighbouring entries have different tooltips: one left over from the entry before cannot
    // pass for the next one's.
    QStringList shown;
    QStringList set;
    for (QAction* entry : bar->actions()) {
        const QPoint at = bar->actionGeometry(entry).center();
        QHelpEvent hover(QEvent::ToolTip, at, bar->mapToGlobal(at));
        QCoreApplication::sendEvent(bar, &hover);
        shown.append(QToolTip::isVisible() ? QToolTip::text() : QString());
        set.append(entry->menu() ? entry->menu()->toolTip() : entry->toolTip());
    }
    QCOMPARE(shown, set);
}

void TestMainViewTooltips::keyTooltips_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("says");

    const auto row = [](const char* what, View view, const char* name, QStringList says) {
        QTest::newRow(what) << view << QString::fromLatin1(name) << says;
    };
    row("MESSEN alle only starts the conversion", View::Main, "Command_MESSEN",
        {"Startet nur die Wandlung", "allen Sensoren zugleich", "SCRATCHPAD read"});
    row("SCRATCHPAD read reads, starts nothing", View::Main, "Command_SCRATCHPAD",
        {"Liest", "keine Wandlung"});
    row("MESSEN einzeln, one second each", View::Main, "Command_MESSEN_EINZELN",
        {"einen Sensor nach dem anderen", "eine Sekunde je Slave"});
    row("RESET holds the line low", View::Main, "Command_RESET", {"eine Sekunde auf LOW"});
    row("Konfiguration speichern", View::Main, "MENUE_KONFIG_SPEICHERN",
        {"COM-Port und Slave-Liste", "QUENTARIS.ini"});
    row("COM-5 opens port 5", View::Main, "MENUE_COM_4", {"COM5", "öffnet"});
    row("INTERFACE suche asks with V", View::Main, "MENUE_SUCHE_INTERFACE",
        {"COM1 bis COM16", "mit V"});
    row("DTR only shows", View::Main, "MENUE_DTR", {"ändert nichts"});
    row("search view END", View::Search, "MENUE_END", {"Beendet das Programm"});
    row("console speichern does nothing", View::Console, "menue_SPEICHERN", {"Ohne Funktion"});
}

void TestMainViewTooltips::keyTooltips() {
    QFETCH(View, view);
    QFETCH(QString, name);
    QFETCH(QStringList, says);
    ViewsBench bench;
    const QString tip = bench.toolTip(view, name);
    for (const QString& part : says)
        QVERIFY2(tip.contains(part), qPrintable(tip));
}

void TestMainViewTooltips::consoleButtonsNameWhatTheySend_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("says");

    const auto row = [](const char* name, QStringList frames, const char* says) {
        QTest::newRow(name) << QString::fromLatin1(name) << frames << QString::fromUtf8(says);
    };
    row("Command_VERBINDUNGSTEST", {"V 00"}, "Sendet V");
    row("Command_PINTEST", {"T 00"}, "Sendet T");
    row("Command_PIN_LOW", {"L 00"}, "Sendet L");
    row("Command_PIN_MAX_POWER", {"S 00"}, "Sendet S");
    row("Command_RESET_PRESENCE", {"P 00"}, "Sendet P");
    row("Command6", {"P 00"}, "Sendet P");
    row("Command5", {"W CC"}, "Sendet W CCh (SKIP ROM) ohne Reset");
    row("Command1", {"W 33"}, "Sendet W 33h (READ ROM) ohne Reset");
    row("Command2", {"W 55"}, "Sendet W 55h (MATCH ROM) ohne Reset");
    row("Command3", {"W F0"}, "Sendet W F0h (SEARCH ROM) ohne Reset");
    row("Command4", {"W EC"}, "Sendet W ECh (ALARM SEARCH) ohne Reset");
    row("Command7", {"W 44"}, "Sendet W 44h (CONVERT T) ohne Reset");
    row("Command11", {"W BE"}, "Sendet W BEh (READ SCRATCHPAD) ohne Reset");
    row("Command12", {"W 4E"}, "Sendet W 4Eh (WRITE SCRATCHPAD) ohne Reset");
    row("Command14", {"W F6"}, "Sendet W F6h (WRITE PRIVATE DATA) ohne Reset");
    row("Command8", {}, "Ohne Funktion: sendet nichts");
    row("Command9", {}, "Ohne Funktion: sendet nichts");
    row("Command10", {}, "Ohne Funktion: sendet nichts");
    row("Command13", {}, "Ohne Funktion: sendet nichts");
    row("Command15", {}, "sendet nichts");
    row("Command_BIT_READ", {"D 00"}, "Sendet D");
    row("Command_2BIT_READ", {"Z 00"}, "Sendet Z");
    row("Command_0_BIT_WRITE", {"I 00"}, "Sendet I 0");
    row("Command_1_BIT_WRITE", {"I 01"}, "Sendet I 1");
    row("Command_BYTE_READ_8", {"R 00"}, "Sendet R");
    row("Command_BYTE_WRITE_8", {"W 00"}, "Sendet W mit dem Hex-Byte");
}

void TestMainViewTooltips::consoleButtonsNameWhatTheySend() {
    QFETCH(QString, name);
    QFETCH(QStringList, frames);
    QFETCH(QString, says);
    ViewsBench bench;
    bench.console.show();

    QTest::mouseClick(qobject_cast<QPushButton*>(bench.control(View::Console, name)),
                      Qt::LeftButton);

    QCOMPARE(bench.frames(), frames);
    const QString tip = bench.toolTip(View::Console, name);
    QVERIFY2(tip.contains(says), qPrintable(tip));
}

QTEST_MAIN(TestMainViewTooltips)
#include "tst_main_view_tooltips.moc"
