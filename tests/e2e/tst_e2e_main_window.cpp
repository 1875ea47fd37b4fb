#include "ListTexts.h"
#include "ProgramFolder.h"
#include "RecordingMessages.h"
#include "SimulatorProcess.h"
#include "link/PortMap.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/ConfigFile.h"
#include "registry/Station.h"
#include "sim/RomCode.h"
#include "views/Form_HAUPT.h"
#include "views/Startup.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kPort = 3;

} // namespace

Q_DECLARE_METATYPE(quentaris::InterfaceKind)

class TestEndToEndMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startSearchMeasureCommentAndSave_data();
    void startSearchMeasureCommentAndSave();
};

void TestEndToEndMainWindow::startSearchMeasureCommentAndSave_data() {
    QTest::addColumn<InterfaceKind>("kind");
    QTest::addColumn<QByteArray>("firstLine");
    // The port's settings when opened, and once the bus was used: a DS2480B is found at 9600
    // baud and then run faster.
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("settings");
    QTest::newRow("bus interface") << InterfaceKind::BusInterface << QByteArray(" 3 ")
                                   << QStringLiteral("4800,n,8,1") << QStringLiteral("4800,n,8,1");
    QTest::newRow("DS2480B") << InterfaceKind::Ds2480b << QByteArray(" 3 ;ds2480b")
                             << QStringLiteral("9600,n,8,1") << QStringLiteral("115200,n,8,1");
}

// The real main window on a real serial port: quentaris-sim on a pseudo-terminal, found as
// ports/COM3 of a program folder whose configuration names port 3, the kind of interface and a
// slave of an earlier run.
void TestEndToEndMainWindow::startSearchMeasureCommentAndSave() {
    QFETCH(InterfaceKind, kind);
    QFETCH(QByteArray, firstLine);
    QFETCH(QString, opened);
    QFETCH(QString, settings);
    ProgramFolder folder;
    QVERIFY(folder.valid());
    SimulatorProcess simulator(
        folder.path(), kPort,
        QStringList{QStringLiteral("--slaves"), QStringLiteral("28@21.5,10@25,01")} +
            adapterOption(kind));
    QVERIFY(simulator.serving());
    const QString earlier = sim::romIdText(sim::romCode(0x28, 0x77));
    QVERIFY(ProgramFolder::write(folder.configPath(),
                                 firstLine + "\r\n" + earlier.toLatin1() + "\r\n"));

    QtSerialPort port{PortMap(folder.path(), {})};
    SteadyClock clock;
    RecordingMessages messages;
    Station station(port, clock, messages);
    Form_HAUPT view(station, folder.path());
    auto* list = view.findChild<QListWidget*>(QStringLiteral("List1"));
    auto lines = [list] { return listTexts(list); };
    auto click = [&view](const char* name) {
        QTest::mouseClick(view.findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    };

    Main(view, station);
    QVERIFY(view.isVisible());
    QCOMPARE(port.portNumber(), kPort);
    QVERIFY(port.isOpen());
    QCOMPARE(station.link.kind(), kind);
    QCOMPARE(port.settings(), opened);
    QCOMPARE(lines(), QStringList{QStringLiteral("001---") + earlier +
                                  QStringLiteral("---DS18B20  <grün>---------")});
    QVERIFY(QFileInfo(folder.slavesPath()).isDir());

    click("Command_SEARCH");
    QCOMPARE(port.settings(), settings);
    QCOMPARE(list->count(), 3);
    QCOMPARE(station.table.SLAVE_COUNT, 3);

    click("Command_MESSEN_EINZELN");
    const QString all = lines().join(u'\n');
    QVERIFY2(all.contains(QStringLiteral("---21.50 °C---")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("---25.00 °C---")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("---?????"
                                         "---")),
             qPrintable(all));
    QCOMPARE(messages.texts, QStringList());

    QTest::mouseClick(view.findChild<QCheckBox*>(QStringLiteral("Check_EDIT")), Qt::LeftButton);
    list->setCurrentRow(0);
    view.findChild<QLineEdit*>(QStringLiteral("Text_EDIT"))->setText(QStringLiteral("Vorlauf"));
    click("Command_SAVE");
    const QString first = station.table.SLAVE_ROM[0];
    QCOMPARE(ProgramFolder::read(folder.commentPath(first)), QByteArray("Vorlauf\r\n"));
    QVERIFY(lines().at(0).endsWith(QStringLiteral("---Vorlauf")));

    view.findChild<QAction*>(QStringLiteral("MENUE_KONFIG_SPEICHERN"))->trigger();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("ini - gespeichert")});
    const QByteArray saved = ProgramFolder::read(folder.configPath());
    QByteArray expected = firstLine + "\r\n";
    for (int row = 0; row < SlaveTable::kRowCount; ++row)
        expected += station.table.SLAVE_ROM[row].toLatin1() + "\r\n";
    QCOMPARE(saved, expected);
    QCOMPARE(saved.count("\r\n"), 1002);
}

QTEST_MAIN(TestEndToEndMainWindow)
#include "tst_e2e_main_window.moc"
