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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quentaris;
using namespace quentaris::testing;

class TestEndToEndConsole : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findTheInterfaceAndDriveTheBusByHand();
};

// quentaris-sim on a pseudo-terminal as ports/COM2 of a program folder with no other port: the
// "COM" menu finds it, and the console reads the slave's code twice, by bytes and by bits.
void TestEndToEndConsole::findTheInterfaceAndDriveTheBusByHand() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SimulatorProcess simulator(
        folder.path(), 2, {QStringLiteral("--slaves"), QStringLiteral("28:0000000000A1@21.5")});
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
    QCOMPARE(messages.texts, QStringList{"COM 2"});
    QVERIFY(port.isOpen());
    QCOMPARE(port.portNumber(), 2);

    QPointer<Form_HAND> console;
    showManualConsole(console, station, nullptr);
    const auto click = [&](const QString& name) {
        auto* button = console->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto text = [&](const QString& name) {
        return console->findChild<QLineEdit*>(name)->text();
    };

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
    QCOMPARE(messages.texts, QStringList{"COM 2"});
    delete console;
}

QTEST_MAIN(TestEndToEndConsole)
#include "tst_e2e_console.moc"
