#include "SimStation.h"
#include "link/BusCheck.h"
#include "link/Ds2480bAdapter.h"
#include "link/PortMenu.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "sim/PseudoTerminal.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <memory>

using namespace quentaris;
using namespace quentaris::testing;
using Openable = std::optional<QSet<int>>;

namespace {

// The indices of the entries whose flag is set.
QList<int> entriesWith(const PortMenu& menu, bool PortMenu::Entry::*flag) {
    QList<int> indices;
    for (int i = 0; i < PortMenu::kEntryCount; ++i) {
        if (menu.entries()[i].*flag)
            indices.append(i);
    }
    return indices;
}

// The port menu on the simulated bus interface.
struct MenuBench {
    SimStation sim;
    PortMenu menu{sim.station.link, sim.station.gate, sim.station.messages};

    QList<int> enabledEntries() const { return entriesWith(menu, &PortMenu::Entry::enabled); }
    QList<int> checkedEntries() const { return entriesWith(menu, &PortMenu::Entry::checked); }
};

QList<int> allEntries() {
    QList<int> indices;
    for (int i = 0; i < PortMenu::kEntryCount; ++i)
        indices.append(i);
    return indices;
}

} // namespace

Q_DECLARE_METATYPE(Openable)

class TestPortMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portSearch_data();
    void portSearch();
    void portSearchOverPseudoTerminals();
    void interfaceSearch_data();
    void interfaceSearch();
    void endingStopsTheSearchesBeforeTheNextPort_data();
    void endingStopsTheSearchesBeforeTheNextPort();
    void choosePort_data();
    void choosePort();
    void openAndClose_data();
    void openAndClose();
    void realPortTellsWhyItWillNotOpen_data();
    void realPortTellsWhyItWillNotOpen();
    void everyActionWaitsForARunningOperation();
    void statusCaption_data();
    void statusCaption();
};

void TestPortMenu::portSearch_data() {
    QTest::addColumn<Openable>("openable");
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("number");

    QTest::newRow("ports 1 and 3")
        << Openable(QSet<int>{1, 3}) << QList<int>{0, 2} << QList<int>{0} << true << 1;
    // Port 16 has no entry: it is left open, but nothing shows it in the menu.
    QTest::newRow("only port 16") << Openable(QSet<int>{16}) << QList<int>{} << QList<int>{} << true
                                  << 16;
    QTest::newRow("no port") << Openable(QSet<int>{}) << QList<int>{} << QList<int>{} << false
                             << 16;
    QTest::newRow("every port") << Openable() << allEntries() << QList<int>{0} << true << 1;
    QTest::newRow("only 15 and 16")
        << Openable(QSet<int>{15, 16}) << QList<int>{14} << QList<int>{14} << true << 15;
}

void TestPortMenu::portSearch() {
    QFETCH(Openable, openable);
    QFETCH(QList<int>, enabled);
    QFETCH(QList<int>, checked);
    QFETCH(bool, open);
    QFETCH(int, number);

    MenuBench bench;
    // A mark and a disabled entry from before: the search replaces both.
    bench.sim.port.setOpenablePorts(QSet<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    bench.menu.MENUE_COMPORT_SUCHE_Click();
    bench.menu.MENUE_COM_Click(6);
    QCOMPARE(bench.checkedEntries(), QList<int>{6});
    QVERIFY(!bench.menu.entries()[14].enabled);

    bench.sim.port.setOpenablePorts(openable);
    QList<bool> menuStates;
    connect(&bench.menu, &PortMenu::changed, [&] { menuStates.append(bench.menu.menuEnabled()); });
    bench.menu.MENUE_COMPORT_SUCHE_Click();

    QCOMPARE(bench.enabledEntries(), enabled);
    QCOMPARE(bench.checkedEntries(), checked);
    QCOMPARE(bench.sim.port.isOpen(), open);
    QCOMPARE(bench.sim.port.portNumber(), number);
    QCOMPARE(bench.sim.device.frames().size(), 0);
    QVERIFY(bench.sim.messages.texts.isEmpty());
    // Greyed first, back at the end.
    QVERIFY(menuStates.size() >= 2);
    QCOMPARE(menuStates.first(), false);
    QCOMPARE(menuStates.last(), true);
    QVERIFY(bench.menu.menuEnabled());
}

void TestPortMenu::portSearchOverPseudoTerminals() {
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    QVERIFY(QDir(programFolder.path()).mkdir(QStringLiteral("ports")));
    sim::PseudoTerminal com1;
    sim::PseudoTerminal com3;
    for (auto [pty, number] : {std::pair{&com1, 1}, std::pair{&com3, 3}}) {
        QCOMPARE(pty->open(O_NONBLOCK), QString());
        QCOMPARE(pty->linkAt(programFolder.filePath(QStringLiteral("ports/COM%1").arg(number))),
                 QString());
    }
    // Without the platform's devices: only the two links exist.
    QtSerialPort port(PortMap(programFolder.path(), {}));
    SteadyClock clock;
    CommandLink link(port, clock);
    OperationGate gate;
    RecordingMessages messages;
    PortMenu menu(link, gate, messages);

    menu.MENUE_COMPORT_SUCHE_Click();

    QCOMPARE(entriesWith(menu, &PortMenu::Entry::enabled), (QList<int>{0, 2}));
    QCOMPARE(entriesWith(menu, &PortMenu::Entry::checked), QList<int>{0});
    QVERIFY(port.isOpen());
    QCOMPARE(port.portNumber(), 1);
}

void TestPortMenu::interfaceSearch_data() {
    QTest::addColumn<Openable>("openable");
    QTest::addColumn<int>("interfacePort"); // 0: none answers
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("silentPorts");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("number");

    QTest::newRow("on 4 behind three silent ports")
        << Openable(QSet<int>{1, 2, 3, 4, 5}) << 4 << QStringList{"COM 4"} << 4 << 3 << true << 4;
    QTest::newRow("ports that do not open cost nothing")
        << Openable(QSet<int>{2, 9}) << 9 << QStringList{"COM 9"} << 2 << 1 << true << 9;
    QTest::newRow("on 16, the port without an entry")
        << Openable(QSet<int>{16}) << 16 << QStringList{"COM 16"} << 1 << 0 << true << 16;
    QTest::newRow("no interface anywhere")
        << Openable() << 0 << QStringList{} << 16 << 16 << true << 16;
    QTest::newRow("no port opens")
        << Openable(QSet<int>{}) << 0 << QStringList{} << 0 << 0 << false << 16;
}

void TestPortMenu::interfaceSearch() {
    QFETCH(Openable, openable);
    QFETCH(int, interfacePort);
    QFETCH(QStringList, messages);
    QFETCH(int, asked);
    QFETCH(int, silentPorts);
    QFETCH(bool, open);
    QFETCH(int, number);
    // A silent port is asked for both kinds of interface, each costing the time-out; the DS2480B's
    // detection waits for its calibration on top.
    const auto silentPortCost = 2 * CommandLink::kTimeout + Ds2480bAdapter::kCalibrationTime;
    const qint64 elapsedMs =
        silentPorts * std::chrono::duration_cast<std::chrono::milliseconds>(silentPortCost).count();

    MenuBench bench;
    bench.sim.port.setOpenablePorts(QSet<int>{1, 2, 3});
    bench.menu.MENUE_COMPORT_SUCHE_Click();
    bench.menu.MENUE_COM_Click(1);
    const PortMenu::Entries before = bench.menu.entries();

    bench.sim.port.setOpenablePorts(openable);
    bool menuGreyedWhileAsking = true;
    // Only the device behind the interface's port answers; the others are silent.
    bench.sim.device.onFrame = [&](const sim::Frame&) {
        menuGreyedWhileAsking = menuGreyedWhileAsking && !bench.menu.menuEnabled();
        bench.sim.device.setFault(sim::DeviceFault::Silent,
                                  bench.sim.port.portNumber() != interfacePort);
    };
    bench.menu.MENUE_SUCHE_INTERFACE_Click();

    QCOMPARE(bench.sim.messages.texts, messages);
    QCOMPARE(bench.sim.device.commandLetters(), QByteArray(asked, 'V'));
    for (const sim::Frame& frame : bench.sim.device.frames())
        QCOMPARE(frame.parameter, quint8(0));
    QCOMPARE(bench.sim.elapsedMs(), elapsedMs);
    QCOMPARE(bench.sim.port.isOpen(), open);
    QCOMPARE(bench.sim.port.portNumber(), number);
    QVERIFY(bench.menu.entries() == before);
    QVERIFY(menuGreyedWhileAsking);
    QVERIFY(bench.menu.menuEnabled());
}

void TestPortMenu::endingStopsTheSearchesBeforeTheNextPort_data() {
    QTest::addColumn<bool>("interfaceSearch"); // else the port search, which sends nothing
    QTest::addColumn<int>("endAtPort"); // whose echo wait the end comes in; 0: before any port
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("number");

    QTest::newRow("interface search ended before the first port: none opened")
        << true << 0 << QByteArray() << false << 1;
    QTest::newRow("interface search ended while port 2 waits for its echo: port 3 never opened")
        << true << 2 << QByteArray("VV") << true << 2;
    QTest::newRow("port search ended before the first port: none opened")
        << false << 0 << QByteArray() << false << 1;
}

void TestPortMenu::endingStopsTheSearchesBeforeTheNextPort() {
    QFETCH(bool, interfaceSearch);
    QFETCH(int, endAtPort);
    QFETCH(QByteArray, letters);
    QFETCH(bool, open);
    QFETCH(int, number);

    MenuBench bench;
    // Every port opens and none answers: the search would go on to port 16.
    bench.sim.device.setFault(sim::DeviceFault::Silent, true);
    // The end comes from a handler, as "Beenden" clicked while the search lets events in.
    const auto endFromAHandler = [&] {
        QTimer::singleShot(0, &bench.menu, [&] { bench.sim.link().requestEnd(); });
    };
    if (endAtPort == 0)
        endFromAHandler();
    bench.sim.device.onFrame = [&](const sim::Frame&) {
        if (bench.sim.port.portNumber() == endAtPort)
            endFromAHandler();
    };

    const PortMenu::Entries before = bench.menu.entries();
    if (interfaceSearch)
        bench.menu.MENUE_SUCHE_INTERFACE_Click();
    else
        bench.menu.MENUE_COMPORT_SUCHE_Click();

    QVERIFY(bench.sim.link().ending());
    QVERIFY(bench.menu.entries() == before);
    QCOMPARE(bench.sim.device.commandLetters(), letters);
    // A further port would have been numbered, and the port closed, before it was opened.
    QCOMPARE(bench.sim.port.portNumber(), number);
    QCOMPARE(bench.sim.port.isOpen(), open);
    QVERIFY(bench.sim.messages.texts.isEmpty());
    QVERIFY(bench.menu.menuEnabled());
}

void TestPortMenu::choosePort_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("open");

    QTest::newRow("COM-2, present") << 1 << true;
    QTest::newRow("COM-5, missing") << 4 << false;
    QTest::newRow("COM-15, missing") << 14 << false;
}

void TestPortMenu::choosePort() {
    QFETCH(int, index);
    QFETCH(bool, open);

    MenuBench bench;
    bench.sim.port.setOpenablePorts(QSet<int>{1, 2});
    bench.menu.MENUE_COM_Click(0);
    QVERIFY(bench.sim.port.isOpen());
    QSignalSpy changes(&bench.menu, &PortMenu::changed);

    bench.menu.MENUE_COM_Click(index);

    QCOMPARE(bench.checkedEntries(), QList<int>{index});
    QCOMPARE(bench.enabledEntries(), allEntries());
    QCOMPARE(bench.sim.port.portNumber(), index + 1);
    QCOMPARE(bench.sim.port.isOpen(), open);
    QVERIFY(bench.sim.messages.texts.isEmpty());
    QCOMPARE(bench.sim.device.frames().size(), 0);
    QVERIFY(changes.count() > 0);
}

void TestPortMenu::openAndClose_data() {
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<Openable>("openable");
    QTest::addColumn<bool>("clickOpen"); // else Close
    QTest::addColumn<bool>("openAfter");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("Open on a closed port") << false << Openable() << true << true << QStringList{};
    // Only the open port could be opened: a reopen would fail and show.
    QTest::newRow("Open on an open port")
        << true << Openable(QSet<int>{}) << true << true << QStringList{};
    QTest::newRow("Open on a missing port") << false << Openable(QSet<int>{}) << true << false
                                            << QStringList{"COM PORT kann nicht geöffnet werden"};
    QTest::newRow("Close on an open port") << true << Openable() << false << false << QStringList{};
    QTest::newRow("Close on a closed port")
        << false << Openable() << false << false << QStringList{};
}

void TestPortMenu::openAndClose() {
    QFETCH(bool, openBefore);
    QFETCH(Openable, openable);
    QFETCH(bool, clickOpen);
    QFETCH(bool, openAfter);
    QFETCH(QStringList, messages);

    MenuBench bench;
    // A mark that Open and Close leave alone.
    bench.menu.MENUE_COM_Click(0);
    bench.sim.port.close();
    bench.sim.port.setPortNumber(3);
    if (openBefore)
        QVERIFY(bench.sim.port.open());
    bench.sim.port.setOpenablePorts(openable);
    const PortMenu::Entries marks = bench.menu.entries();

    if (clickOpen)
        bench.menu.MENUE_OPEN_Click();
    else
        bench.menu.MENUE_CLOSE_Click();

    QCOMPARE(bench.sim.port.isOpen(), openAfter);
    QCOMPARE(bench.sim.port.portNumber(), 3);
    QCOMPARE(bench.sim.messages.texts, messages);
    QVERIFY(bench.menu.entries() == marks);
}

void TestPortMenu::everyActionWaitsForARunningOperation() {
    MenuBench bench;
    const PortMenu::Entries before = bench.menu.entries();
    bool greyed = false;

    bench.sim.station.gate.run([&] {
        greyed = !bench.menu.menuEnabled();
        bench.menu.MENUE_COM_Click(4);
        bench.menu.MENUE_COMPORT_SUCHE_Click();
        bench.menu.MENUE_SUCHE_INTERFACE_Click();
        bench.menu.MENUE_OPEN_Click();
    });

    QVERIFY(greyed);
    QVERIFY(bench.menu.menuEnabled());
    QVERIFY(bench.menu.entries() == before);
    QCOMPARE(bench.sim.port.portNumber(), 1);
    QVERIFY(!bench.sim.port.isOpen());
    QCOMPARE(bench.sim.device.frames().size(), 0);
    QVERIFY(bench.sim.messages.texts.isEmpty());
}

void TestPortMenu::statusCaption_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("waiting");
    QTest::addColumn<int>("slaves");
    QTest::addColumn<QString>("caption");

    QTest::newRow("port 2 open after a search that found 3")
        << 2 << true << QByteArray() << 3 << "COM2  4800,n,8,1  0  True  3 Slaves";
    QTest::newRow("closed, as at start")
        << 1 << false << QByteArray() << 0 << "COM1  4800,n,8,1  0  False  0 Slaves";
    QTest::newRow("two bytes waiting") << 16 << true << QByteArray("\x01\x02") << 1001
                                       << "COM16  4800,n,8,1  2  True  1001 Slaves";
}

void TestPortMenu::statusCaption() {
    QFETCH(int, number);
    QFETCH(bool, open);
    QFETCH(QByteArray, waiting);
    QFETCH(int, slaves);
    QFETCH(QString, caption);

    MenuBench bench;
    QVERIFY(bench.sim.port.setPortNumber(number));
    if (open)
        QVERIFY(bench.sim.port.open());
    bench.sim.port.injectNoise(waiting);
    QSignalSpy changes(&bench.menu, &PortMenu::changed);

    QCOMPARE(bench.menu.Timer_ANZEIGE_Timer(slaves), caption);
    // The port's DTR and RTS are on; the marks follow at the first tick only.
    QVERIFY(bench.menu.dtrChecked());
    QVERIFY(bench.menu.rtsChecked());
    QCOMPARE(changes.count(), 1);
    bench.menu.Timer_ANZEIGE_Timer(slaves);
    QCOMPARE(changes.count(), 1);
}

void TestPortMenu::realPortTellsWhyItWillNotOpen_data() {
    QTest::addColumn<bool>("busCheck");  // else the COM menu's Open
    QTest::addColumn<bool>("dangling");  // a ports/COM1 link to a device that is gone; else none
    QTest::addColumn<QString>("reason"); // {folder}: the program folder

    const QString gone = QStringLiteral("Gerät {folder}/gone nicht vorhanden "
                                        "({folder}/ports/COM1 zeigt darauf)");
    const QString noDevice = QStringLiteral("COM1 ist kein Gerät zugeordnet");
    QTest::newRow("Open, link to a device that is gone") << false << true << gone;
    QTest::newRow("bus check, link to a device that is gone") << true << true << gone;
    QTest::newRow("Open, number without device") << false << false << noDevice;
    QTest::newRow("bus check, number without device") << true << false << noDevice;
}

void TestPortMenu::realPortTellsWhyItWillNotOpen() {
    QFETCH(bool, busCheck);
    QFETCH(bool, dangling);
    QFETCH(QString, reason);
    QTemporaryDir programFolder;
    QVERIFY(programFolder.isValid());
    QVERIFY(QDir(programFolder.path()).mkdir(QStringLiteral("ports")));
    if (dangling)
        QVERIFY(QFile::link(programFolder.filePath(QStringLiteral("gone")),
                            programFolder.filePath(QStringLiteral("ports/COM1"))));
    QtSerialPort port(PortMap(programFolder.path(), {}));
    SteadyClock clock;
    CommandLink link(port, clock);
    OperationGate gate;
    RecordingMessages messages;
    PortMenu menu(link, gate, messages);

    if (busCheck)
        QCOMPARE(BUS_CHECK(link, messages), quint8(0));
    else
        menu.MENUE_OPEN_Click();

    // The fixed first line stays as it was; the reason follows below it.
    QCOMPARE(messages.texts,
             QStringList{QStringLiteral("COM PORT kann nicht geöffnet werden\n") +
                         QString(reason).replace(QLatin1String("{folder}"), programFolder.path())});
}

QTEST_GUILESS_MAIN(TestPortMenu)
#include "tst_port_menu.moc"
