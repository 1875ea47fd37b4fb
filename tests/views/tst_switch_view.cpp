#include "MainWindowBench.h"
#include "views/Form_AUSGANG.h"

#include <QComboBox>
#include <QLabel>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// A DS18B20 in row 0 and a DS2413 in row 1, listed.
struct SwitchWindowBench : MainWindowBench {
    const sim::RomCode sensor = sim::romCode(0x28, 0x11);
    const sim::RomCode rom = sim::romCode(0x3A, 0x2413);
    sim::Ds2413& ds2413;

    SwitchWindowBench() : ds2413(sim.bus().addDs2413(rom)) {
        sim.bus().addSensor(sensor, 21.0);
        sim.table().SLAVE_ROM[0] = sim::romIdText(sensor);
        sim.table().SLAVE_ROM[1] = sim::romIdText(rom);
        view.Command_REFRESH_Click();
    }

    QAction* entry() { return control<QAction>("MENUE_AUSGANG_SCHALTEN"); }
    // Selects the DS2413's line and opens its dialog from the line's context menu.
    Form_AUSGANG* open() {
        view.selectRow(1);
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
};

void TestSwitchView::onlyASwitchLineOffersTheEntry() {
    SwitchWindowBench bench;
    QVERIFY(bench.valid());
    QCOMPARE(bench.entry()->text(), QStringLiteral("Ausgang schalten..."));
    QVERIFY(!bench.entry()->isEnabled());
    QVERIFY(bench.control<QListWidget>("List1")->actions().contains(bench.entry()));
    bench.view.selectRow(0);
    QVERIFY(!bench.entry()->isEnabled());
    bench.view.selectRow(1);
    QVERIFY(bench.entry()->isEnabled());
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

QTEST_MAIN(TestSwitchView)
#include "tst_switch_view.moc"
