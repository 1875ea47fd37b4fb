#include "MainWindowBench.h"
#include "sim/Ds2408.h"
#include "views/Form_AUSGANG.h"

#include <QComboBox>
#include <QLabel>
#include <functional>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kDs2413Row = 1;
constexpr int kDs2408Row = 2;
const sim::RomCode kDs2408Rom = sim::romCode(0x29, 0x2408);

using Ds2408Fault = std::function<void(sim::Ds2408&)>;

// A DS18B20 in row 0, a DS2413 in row 1 and a DS2408 in row 2, listed.
struct SwitchWindowBench : MainWindowBench {
    const sim::RomCode sensor = sim::romCode(0x28, 0x11);
    const sim::RomCode rom = sim::romCode(0x3A, 0x2413);
    const sim::RomCode eightRom = kDs2408Rom;
    sim::Ds2413& ds2413;
    sim::Ds2408& ds2408;

    SwitchWindowBench() : ds2413(sim.bus().addDs2413(rom)), ds2408(sim.bus().addDs2408(eightRom)) {
        sim.bus().addSensor(sensor, 21.0);
        sim.table().SLAVE_ROM[0] = sim::romIdText(sensor);
        sim.table().SLAVE_ROM[kDs2413Row] = sim::romIdText(rom);
        sim.table().SLAVE_ROM[kDs2408Row] = sim::romIdText(eightRom);
        view.Command_REFRESH_Click();
    }

    QAction* entry() { return control<QAction>("MENUE_AUSGANG_SCHALTEN"); }
    // Selects the switch's line and opens its dialog from the line's context menu.
    Form_AUSGANG* open(int row = kDs2413Row) {
        view.selectRow(row);
        entry()->trigger();
        return view.findChild<Form_AUSGANG*>();
    }
    template <typename T = QWidget> T* field(const char* name) {
        return view.findChild<Form_AUSGANG*>()->findChild<T*>(QLatin1String(name));
    }
    QString state() { return field<QLabel>("Label_ZUSTAND")->text(); }
    void switchOutput(int index, const char* button) {
        field<QComboBox>("Combo_AUSGANG")->setCurrentIndex(index);
        QTest::mouseClick(field<QPushButton>(button), Qt::LeftButton);
    }
};

} // namespace

class TestSwitchView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyASwitchLineOffersTheEntry();
    void outputsSwitchAndShowWhatWasReadBack();
    void anUnreadableSwitchIsToldAndNothingSwitched();
    void openedWhileTheBusIsBusyItReadsAfterwards();
    void eightOutputsSwitchOneByOne();
    void eightOutputsRefusedAreTold_data();
    void eightOutputsRefusedAreTold();
};

void TestSwitchView::onlyASwitchLineOffersTheEntry() {
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    QCOMPARE(bench.entry()->text(), QStringLiteral("Ausgang schalten..."));
    QVERIFY(!bench.entry()->isEnabled());
    QVERIFY(bench.control<QListWidget>("List1")->actions().contains(bench.entry()));
    bench.view.selectRow(0);
    QVERIFY(!bench.entry()->isEnabled());
    bench.view.selectRow(kDs2413Row);
    QVERIFY(bench.entry()->isEnabled());
    bench.view.selectRow(kDs2408Row);
    QVERIFY(bench.entry()->isEnabled());
    bench.view.selectRow(0);
    QVERIFY(!bench.entry()->isEnabled());
}

void TestSwitchView::outputsSwitchAndShowWhatWasReadBack() {
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    bench.ds2413.setExternalLevel(0, false);
    Form_AUSGANG* dialog = bench.open();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(bench.field<QLabel>("Label_SCHALTER")->text(), sim::romIdText(bench.rom));
    // Opening switches nothing; it shows what the device holds.
    QCOMPARE(bench.state(), QStringLiteral("A: aus, Pin low   B: aus, Pin high"));
    QVERIFY(bench.ds2413.latch(0));
    QVERIFY(bench.ds2413.latch(1));

    bench.switchOutput(1, "Command_EIN");
    QVERIFY(!bench.ds2413.latch(1));
    QVERIFY(bench.ds2413.latch(0));
    QCOMPARE(bench.state(), QStringLiteral("A: aus, Pin low   B: ein, Pin low"));
    bench.switchOutput(1, "Command_AUS");
    QVERIFY(bench.ds2413.latch(1));
    QCOMPARE(bench.state(), QStringLiteral("A: aus, Pin low   B: aus, Pin high"));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestSwitchView::anUnreadableSwitchIsToldAndNothingSwitched() {
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.open());
    bench.ds2413.damageStatusBytes(2);
    bench.switchOutput(0, "Command_EIN");
    QVERIFY(bench.ds2413.latch(0));
    QCOMPARE(bench.state(), QStringLiteral("nicht lesbar"));
    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("Der DS2413 %1 antwortet nicht lesbar; nichts wurde "
                                        "geschaltet.")
                             .arg(sim::romIdText(bench.rom))});
}

void TestSwitchView::openedWhileTheBusIsBusyItReadsAfterwards() {
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    // As when a measuring cycle holds the bus while the user opens the dialog.
    QVERIFY(bench.sim.station.gate.run([&] {
        QVERIFY(bench.open());
        QCOMPARE(bench.state(), QString());
    }));
    QTRY_COMPARE(bench.state(), QStringLiteral("A: aus, Pin high   B: aus, Pin high"));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestSwitchView::eightOutputsSwitchOneByOne() {
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    // A closed contact on PIO 6 holds its pin low whatever the latch says.
    bench.ds2408.setExternalLevel(6, false);
    Form_AUSGANG* dialog = bench.open(kDs2408Row);
    QVERIFY(dialog);
    QCOMPARE(bench.field<QLabel>("Label_SCHALTER")->text(), sim::romIdText(bench.eightRom));
    QCOMPARE(bench.field<QLabel>("Label_SCHALTER")->accessibleName(), QStringLiteral("DS2408"));
    auto* outputs = bench.field<QComboBox>("Combo_AUSGANG");
    QCOMPARE(outputs->count(), 8);
    QCOMPARE(outputs->itemText(0), QStringLiteral("0"));
    QCOMPARE(outputs->itemText(7), QStringLiteral("7"));
    QCOMPARE(bench.ds2408.latches(), quint8(0xFF));
    QCOMPARE(
        bench.state(),
        QStringLiteral("0: aus, Pin high\n1: aus, Pin high\n2: aus, Pin high\n3: aus, Pin high\n"
                       "4: aus, Pin high\n5: aus, Pin high\n6: aus, Pin low\n7: aus, Pin high"));

    bench.switchOutput(5, "Command_EIN");
    QCOMPARE(bench.ds2408.latches(), quint8(0xDF));
    bench.switchOutput(0, "Command_EIN");
    QCOMPARE(bench.ds2408.latches(), quint8(0xDE));
    QCOMPARE(
        bench.state(),
        QStringLiteral("0: ein, Pin low\n1: aus, Pin high\n2: aus, Pin high\n3: aus, Pin high\n"
                       "4: aus, Pin high\n5: ein, Pin low\n6: aus, Pin low\n7: aus, Pin high"));
    bench.switchOutput(5, "Command_AUS");
    QCOMPARE(bench.ds2408.latches(), quint8(0xFE));
    QVERIFY(bench.state().contains(QStringLiteral("5: aus, Pin high")));
    // The DS2413 beside it is untouched.
    QVERIFY(bench.ds2413.latch(0));
    QVERIFY(bench.ds2413.latch(1));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestSwitchView::eightOutputsRefusedAreTold_data() {
    QTest::addColumn<Ds2408Fault>("fault");
    QTest::addColumn<quint8>("latches");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    // Both reads before the write fail their CRC16: nothing goes out.
    QTest::newRow("registers unreadable")
        << Ds2408Fault([](sim::Ds2408& device) { device.damageCrcs(2); }) << quint8(0xFF)
        << QStringLiteral("nicht lesbar")
        << QStringLiteral("Der DS2408 %1 antwortet nicht lesbar; nichts wurde geschaltet.")
               .arg(sim::romIdText(kDs2408Rom));
    // The write took effect but its AAh was lost twice: the user sees what the device holds.
    QTest::newRow("confirmation lost")
        << Ds2408Fault([](sim::Ds2408& device) { device.loseConfirmations(2); }) << quint8(0xF7)
        << QStringLiteral("3: ein, Pin low")
        << QStringLiteral("Ausgang 3 wurde nicht geschaltet: der DS2408 hat es nicht bestätigt "
                          "oder zeigt einen anderen Zustand.");
}

void TestSwitchView::eightOutputsRefusedAreTold() {
    QFETCH(Ds2408Fault, fault);
    QFETCH(quint8, latches);
    QFETCH(QString, state);
    QFETCH(QString, message);
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.open(kDs2408Row));
    fault(bench.ds2408);
    bench.switchOutput(3, "Command_EIN");
    QCOMPARE(bench.ds2408.latches(), latches);
    QVERIFY2(bench.state().contains(state), qPrintable(bench.state()));
    QCOMPARE(bench.sim.messages.texts, QStringList{message});
}

QTEST_MAIN(TestSwitchView)
#include "tst_switch_view.moc"
