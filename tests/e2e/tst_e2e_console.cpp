#include "RecordingMessages.h"
#include "SimulatorProcess.h"
#include "link/PortMap.h"
#include "link/PortMenu.h"
#include "link/QtSerialPort.h"
#include "link/SteadyClock.h"
#include "registry/Station.h"
#include "sim/RomCode.h"
#include "views/Form_HAND.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Clicks the console's button of that name as a user would; false when there is none.
bool clickButton(Form_HAND* console, const QString& name) {
    auto* button = console->findChild<QPushButton*>(name);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace

Q_DECLARE_METATYPE(quentaris::InterfaceKind)

class TestEndToEndConsole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findTheInterfaceAndDriveTheBusByHand_data();
    void findTheInterfaceAndDriveTheBusByHand();
    void nothingAnswersAndEveryResultSaysSo();
};

void TestEndToEndConsole::findTheInterfaceAndDriveTheBusByHand_data() {
    QTest::addColumn<InterfaceKind>("kind");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("pinLow");
    QTest::newRow("bus interface")
        << InterfaceKind::BusInterface << QStringLiteral("COM 2") << QStringLiteral("OK");
    // The DS2480B cannot hold the line low, and the console says so instead of a success.
    QTest::newRow("DS2480B") << InterfaceKind::Ds2480b << QStringLiteral("COM 2 (DS2480B)")
                             << QStringLiteral("nicht möglich");
}

// quentaris-sim on a pseudo-terminal as ports/COM2 of a program folder with no other port: the
// "COM" menu finds it, whichever kind of interface it is, and the console reads the slave's code
// twice, by bytes and by bits.
void TestEndToEndConsole::findTheInterfaceAndDriveTheBusByHand() {
    QFETCH(InterfaceKind, kind);
    QFETCH(QString, found);
    QFETCH(QString, pinLow);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SimulatorProcess simulator(
        folder.path(), 2,
        QStringList{QStringLiteral("--slaves"), QStringLiteral("28:0000000000A1@21.5")} +
            adapterOption(kind));
    QVERIFY(simulator.serving());
    const sim::RomCode code = sim::romCode(0x28, 0xA1);

    QtSerialPort port{PortMap(folder.path(), {})};
    SteadyClock clock;
    RecordingMessages messages;
    Station station(port, clock, messages);
    PortMenu menu(station.link, station.gate, station.messages);

    menu.MENUE_COMPORT_SUCHE_Click();
    for (int i = 0; i < PortMenu::kEntryCount; ++i) {
        QCOMPARE(menu.entries()[i].enabled, i == 1);
        QCOMPARE(menu.entries()[i].checked, i == 1);
    }
    menu.MENUE_CLOSE_Click();
    menu.MENUE_SUCHE_INTERFACE_Click();
    QCOMPARE(messages.texts, QStringList{found});
    QVERIFY(port.isOpen());
    QCOMPARE(port.portNumber(), 2);
    QCOMPARE(station.link.kind(), kind);

    QPointer<Form_HAND> console;
    showManualConsole(console, station);
    const auto click = [&](const QString& name) { QVERIFY(clickButton(console, name)); };
    const auto text = [&](const QString& name) {
        return console->findChild<QLineEdit*>(name)->text();
    };

    click(QStringLiteral("Command_VERBINDUNGSTEST"));
    QCOMPARE(text(QStringLiteral("Text_VERBINDUNGSTEST")), QStringLiteral("OK"));
    click(QStringLiteral("Command_PINTEST"));
    QCOMPARE(text(QStringLiteral("Text_PINTEST")), QStringLiteral("1"));
    click(QStringLiteral("Command_PIN_LOW"));
    QCOMPARE(text(QStringLiteral("Text_PIN_LOW")), pinLow);

    // Reset, READ ROM and eight byte reads: the code, family byte first.
    click(QStringLiteral("Command_RESET_PRESENCE"));
    QCOMPARE(text(QStringLiteral("Text_RESET_PRESENCE")), QStringLiteral("OK"));
    click(QStringLiteral("Command1"));
    QString byByte;
    for (int i = 0; i < 8; ++i) {
        click(QStringLiteral("Command_BYTE_READ_%1").arg(i));
        byByte.prepend(text(QStringLiteral("Text_BYTE_READ_HEX_%1").arg(i)));
    }
    QCOMPARE(byByte, sim::romIdText(code));

    // Reset, SEARCH ROM, then per bit: read it and its complement, write it back.
    click(QStringLiteral("Command_RESET_PRESENCE"));
    click(QStringLiteral("Command3"));
    sim::RomCode searched{};
    for (int bit = 0; bit < 64; ++bit) {
        click(QStringLiteral("Command_2BIT_READ"));
        // Second slot (the complement) left, first slot (the bit) right.
        const QString slots = text(QStringLiteral("Text_BIT_READ"));
        QVERIFY2(slots == QStringLiteral("10") || slots == QStringLiteral("01"), qPrintable(slots));
        const bool one = slots == QStringLiteral("01");
        if (one)
            searched[bit / 8] |= quint8(1u << (bit % 8));
        click(one ? QStringLiteral("Command_1_BIT_WRITE") : QStringLiteral("Command_0_BIT_WRITE"));
    }
    QCOMPARE(sim::romIdText(searched), sim::romIdText(code));
    QCOMPARE(messages.texts, QStringList{found});
    delete console;
}

// A port whose far end never answers (an adapter without its interface): every result box shows
// red "?", no read box shows a byte nobody sent, and the largest byte count ends at the first
// time-out instead of waiting one second per byte.
void TestEndToEndConsole::nothingAnswersAndEveryResultSaysSo() {
    QTemporaryDir folder;
    SimulatorProcess simulator(folder.path(), 1, {QStringLiteral("--silent")});
    QVERIFY(simulator.serving());
    QtSerialPort port{PortMap(folder.path(), {})};
    SteadyClock clock;
    RecordingMessages messages;
    Station station(port, clock, messages);
    QPointer<Form_HAND> console;
    showManualConsole(console, station);
    const auto click = [&](const QString& name) { QVERIFY(clickButton(console, name)); };
    const auto box = [&](const QString& name) { return console->findChild<QLineEdit*>(name); };
    const QColor red(255, 0, 0);

    const QList<std::pair<QString, QString>> buttonsAndBoxes{
        {"Command_VERBINDUNGSTEST", "Text_VERBINDUNGSTEST"},
        {"Command_PINTEST", "Text_PINTEST"},
        {"Command_PIN_LOW", "Text_PIN_LOW"},
        {"Command_PIN_MAX_POWER", "Text_PIN_MAX_POWER"},
        {"Command_RESET_PRESENCE", "Text_RESET_PRESENCE"},
        {"Command_BIT_READ", "Text_BIT_READ"},
        {"Command_2BIT_READ", "Text_BIT_READ"},
        {"Command_BYTE_READ_0", "Text_BYTE_READ_HEX_0"},
        {"Command_BYTE_READ_0", "Text_BYTE_READ_DEZ_0"},
    };
    for (const auto& [button, result] : buttonsAndBoxes) {
        box(result)->clear();
        click(button);
        QCOMPARE(box(result)->text(), QStringLiteral("?"));
        QCOMPARE(box(result)->palette().color(QPalette::Base), red);
    }
    QCOMPARE(box(QStringLiteral("Text_BIT_READ_LANG"))->text(), QString());

    box(QStringLiteral("Text_ANZ_BYTES"))->setText(QStringLiteral("32767"));
    click(QStringLiteral("Command16"));
    QCOMPARE(console->findChild<QListWidget*>(QStringLiteral("List1"))->count(), 0);
    QVERIFY(messages.texts.isEmpty());
    delete console;
}

QTEST_MAIN(TestEndToEndConsole)
#include "tst_e2e_console.moc"
