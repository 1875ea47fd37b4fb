#include "MainWindowBench.h"
#include "sim/SlaveList.h"

#include <QFile>
#include <QSignalSpy>

using namespace quentaris;
using namespace quentaris::testing;
using sim::DeviceFault;

namespace {

// The ROM id texts of the list lines, in list order.
QStringList romsOfLines(const QStringList& lines) {
    QStringList roms;
    for (const QString& line : lines)
        roms.append(line.section(QStringLiteral("---"), 1, 1));
    return roms;
}

// Frames of one bus letter, as sent.
int framesOf(const sim::BusInterface& device, char letter, int parameter = -1) {
    int count = 0;
    for (const sim::Frame& frame : device.frames()) {
        if (frame.command == quint8(letter) && (parameter < 0 || frame.parameter == parameter))
            ++count;
    }
    return count;
}

} // namespace

class TestMainViewOperations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchButtonListsEverySlaveWithoutShowingTheSearchView();
    void searchButtonWithTheViewOpenAndCloseUnticked();
    void searchWithoutPresenceTellsAndLeavesTheViewLoaded();
    void measureEachShowsTemperaturesAndCostsASecondPerRow();
    void measureAllLeavesTheListAsItWas();
    void scratchpadReadReadsTheLastConversion();
    void scratchpadReadWithTheBusNotReady();
    void resetHoldsTheLineLowForOneSecond();
    void secondOperationDuringARunningOneDoesNotStart();
};

void TestMainViewOperations::searchButtonListsEverySlaveWithoutShowingTheSearchView() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    QCOMPARE(sim::addSlaves(bench.sim.bus(), QStringLiteral("28@21.5,10@25,01")), QString());

    bench.click("Command_SEARCH");

    const QStringList expected{romIdOf(0x28, 1), romIdOf(0x10, 2), romIdOf(0x01, 3)};
    QStringList listed = romsOfLines(bench.lines());
    QCOMPARE(listed.size(), 3);
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
             QSet<QString>(expected.begin(), expected.end()));
    // Never measured, no comment: the family, then three separators in a row.
    QVERIFY(bench.lines().at(0).startsWith(QStringLiteral("001---")));
    for (const QString& line : bench.lines())
        QVERIFY2(line.endsWith(QStringLiteral("---------")), qPrintable(line));
    QCOMPARE(bench.sim.table().SLAVE_COUNT, 3);
    // Loaded hidden for the search, unloaded when it completed with its box ticked.
    QVERIFY(!bench.view.searchView().isVisible());
    QVERIFY(!bench.view.searchView().loaded());
    QVERIFY(bench.control<QPushButton>("Command_SEARCH")->isEnabled());
    // Every listed slave got its comment file.
    for (const QString& rom : expected)
        QVERIFY(QFile::exists(bench.commentFile(rom)));
}

void TestMainViewOperations::searchButtonWithTheViewOpenAndCloseUnticked() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,22"));
    bench.trigger("MENUE_SEARCH");
    bench.searchControl<QCheckBox>("Check_SCHLIESSEN")->setChecked(false);

    bench.click("Command_SEARCH");

    Form_SEARCH& search = bench.view.searchView();
    QVERIFY(search.loaded());
    QVERIFY(search.isVisible());
    QCOMPARE(bench.found().size(), 2);
    QCOMPARE(bench.searchControl<QLineEdit>("Text_ROM_ID_STRING")->text(), bench.found().last());
    QCOMPARE(bench.lines().size(), 2);
}

void TestMainViewOperations::searchWithoutPresenceTellsAndLeavesTheViewLoaded() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28"));
    bench.sim.device.setFault(DeviceFault::NoPresence, true);

    bench.click("Command_SEARCH");

    QCOMPARE(bench.sim.messages.texts, QStringList{QStringLiteral("SLAVE antwortet nicht !")});
    QVERIFY(bench.lines().isEmpty());
    QVERIFY(bench.view.searchView().loaded());
    QVERIFY(!bench.view.searchView().isVisible());
    QVERIFY(bench.control<QPushButton>("Command_SEARCH")->isEnabled());
}

void TestMainViewOperations::measureEachShowsTemperaturesAndCostsASecondPerRow() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28@25.0625,01"));
    bench.click("Command_SEARCH");
    bench.sim.messages.texts.clear();
    const qint64 before = bench.sim.elapsedMs();

    bench.click("Command_MESSEN_EINZELN");

    // Two rows, each with its conversion second, the ROM-only slave included.
    QCOMPARE(bench.sim.elapsedMs() - before, 2000);
    const QStringList lines = bench.lines();
    QCOMPARE(lines.size(), 2);
    const int sensorLine = romsOfLines(lines).indexOf(romIdOf(0x28, 1));
    const int otherLine = 1 - sensorLine;
    QVERIFY2(lines[sensorLine].contains(QStringLiteral("---25.06 °C---")),
             qPrintable(lines[sensorLine]));
    QVERIFY2(lines[otherLine].endsWith(QStringLiteral("------?????"
                                                      "---")),
             qPrintable(lines[otherLine]));
    QCOMPARE(bench.sim.messages.texts, QStringList());
    // The last rendering leaves no line selected.
    QVERIFY(bench.control<QListWidget>("List1")->selectedItems().isEmpty());
    QVERIFY(bench.control<QPushButton>("Command_MESSEN_EINZELN")->isEnabled());
}

void TestMainViewOperations::measureAllLeavesTheListAsItWas() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,10"));
    bench.click("Command_SEARCH");
    const QStringList before = bench.lines();
    bench.sim.device.clearFrames();
    const qint64 start = bench.sim.elapsedMs();

    bench.click("Command_MESSEN");

    QCOMPARE(bench.lines(), before);
    QCOMPARE(bench.sim.device.commandLetters(), QByteArray("VTPWW"));
    QCOMPARE(framesOf(bench.sim.device, 'W', 0x44), 1);
    QCOMPARE(bench.sim.elapsedMs() - start, 1000);
    QCOMPARE(bench.sim.messages.texts, QStringList());

    // Not ready: the bus check tells why, then the view says "ERROR".
    bench.sim.device.setFault(DeviceFault::Shorted, true);
    bench.click("Command_MESSEN");
    QCOMPARE(bench.sim.messages.texts,
             (QStringList{QStringLiteral("Kurzschluss gegen GND ?"), QStringLiteral("ERROR")}));
}

void TestMainViewOperations::scratchpadReadReadsTheLastConversion() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("22@0.5"));
    bench.click("Command_SEARCH");
    bench.click("Command_MESSEN");
    bench.sim.device.clearFrames();
    const qint64 start = bench.sim.elapsedMs();

    bench.click("Command_SCRATCHPAD");

    QVERIFY2(bench.lines().at(0).contains(QStringLiteral("---.50 °C---")),
             qPrintable(bench.lines().at(0)));
    // No conversion and no waiting; one bus check before the loop and one per row.
    QCOMPARE(framesOf(bench.sim.device, 'W', 0x44), 0);
    QCOMPARE(framesOf(bench.sim.device, 'V'), 2);
    QCOMPARE(bench.sim.elapsedMs() - start, 0);
}

void TestMainViewOperations::scratchpadReadWithTheBusNotReady() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28"));
    bench.click("Command_SEARCH");
    const QStringList before = bench.lines();
    const SlaveTable tableBefore = bench.sim.table();
    bench.sim.device.setFault(DeviceFault::NoPresence, true);

    bench.click("Command_SCRATCHPAD");

    QCOMPARE(bench.sim.messages.texts, QStringList{QStringLiteral("SLAVE antwortet nicht !")});
    QCOMPARE(bench.lines(), before);
    QCOMPARE(bench.sim.table().SLAVE_SCRATCHPAD, tableBefore.SLAVE_SCRATCHPAD);
    QCOMPARE(bench.sim.table().SLAVE_TEMPERATURE, tableBefore.SLAVE_TEMPERATURE);
    QVERIFY(bench.control<QPushButton>("Command_SCRATCHPAD")->isEnabled());
}

void TestMainViewOperations::resetHoldsTheLineLowForOneSecond() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    QList<qint64> sentAt;
    bench.sim.device.onFrame = [&](const sim::Frame&) { sentAt.append(bench.sim.elapsedMs()); };

    bench.click("Command_RESET");

    QCOMPARE(bench.sim.device.commandLetters(), QByteArray("LS"));
    QCOMPARE(sentAt, (QList<qint64>{0, 1000}));
    QVERIFY(bench.control<QPushButton>("Command_RESET")->isEnabled());
}

void TestMainViewOperations::secondOperationDuringARunningOneDoesNotStart() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,28,01"));
    bench.click("Command_SEARCH");
    bench.trigger("MENUE_SEARCH");
    bench.sim.device.clearFrames();

    // In the middle of "MESSEN einzeln", a user clicks every other bus button of both windows.
    QStringList enabledDuring;
    bool clicked = false;
    bench.sim.device.onFrame = [&](const sim::Frame& frame) {
        if (clicked || frame.command != 'R')
            return;
        clicked = true;
        for (const char* name : {"Command_RESET", "Command_SEARCH", "Command_SCRATCHPAD",
                                 "Command_MESSEN", "Command_MESSEN_EINZELN"}) {
            if (bench.control<QPushButton>(name)->isEnabled())
                enabledDuring.append(QLatin1String(name));
            bench.click(name);
        }
        if (bench.searchControl<QPushButton>("Command_SEARCH")->isEnabled())
            enabledDuring.append(QStringLiteral("search view SEARCH"));
        QTest::mouseClick(bench.searchControl<QPushButton>("Command_SEARCH"), Qt::LeftButton);
        // Even a handler reached some other way starts nothing.
        bench.view.Command_SEARCH_Click();
        bench.view.searchView().Command_SEARCH_Click();
        bench.view.Command_RESET_Click();
    };

    bench.click("Command_MESSEN_EINZELN");

    QVERIFY(clicked);
    QCOMPARE(enabledDuring, QStringList());
    // Nothing but the measurement went on the bus: no search, reset or second loop.
    QCOMPARE(framesOf(bench.sim.device, 'Z'), 0);
    QCOMPARE(framesOf(bench.sim.device, 'L'), 0);
    QCOMPARE(framesOf(bench.sim.device, 'W', 0x44), 3);
    QCOMPARE(bench.sim.table().SLAVE_COUNT, 3);
    QCOMPARE(bench.lines().size(), 3);
    // Afterwards everything works again.
    for (const char* name : {"Command_RESET", "Command_SEARCH", "Command_SCRATCHPAD",
                             "Command_MESSEN", "Command_MESSEN_EINZELN"})
        QVERIFY(bench.control<QPushButton>(name)->isEnabled());
    QVERIFY(bench.searchControl<QPushButton>("Command_SEARCH")->isEnabled());
}

QTEST_MAIN(TestMainViewOperations)
#include "tst_main_view_operations.moc"
