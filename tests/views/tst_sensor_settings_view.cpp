#include "MainWindowBench.h"
#include "registry/SlaveHealth.h"
#include "views/Form_SENSOREN.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// A DS18B20 at 12 bits, a parasite-powered DS18S20 and a DS1822 clone that keeps 12 bits,
// searched and listed in that order of rows.
struct SettingsWindowBench : MainWindowBench {
    const sim::RomCode b20 = sim::romCode(0x28, 0x11);
    const sim::RomCode s20 = sim::romCode(0x10, 0x22);
    const sim::RomCode clone = sim::romCode(0x22, 0x33);

    SettingsWindowBench() {
        sim.bus().addSensor(b20, 21.0);
        sim.bus().addSensor(s20, 35.0).setParasitePower(true);
        sim.bus().addSensor(clone, -12.0).setIgnoresResolution(true);
        int row = 0;
        for (const sim::RomCode& rom : {b20, s20, clone})
            sim.table().SLAVE_ROM[row++] = sim::romIdText(rom);
        view.Command_REFRESH_Click();
    }

    // Selects the line of `row` and opens the dialog from the DEVICES menu.
    Form_SENSOREN* openFor(int row) {
        view.selectRow(row);
        trigger("MENUE_TEMPERATURSENSOREN");
        return view.sensorSettings();
    }
    template <typename T = QWidget> T* field(const char* name) {
        return view.sensorSettings()->findChild<T*>(QLatin1String(name));
    }
    void clickField(const char* name) {
        QTest::mouseClick(field<QPushButton>(name), Qt::LeftButton);
    }
    void typeLimits(const QString& th, const QString& tl) {
        field<QLineEdit>("Text_TH")->setText(th);
        field<QLineEdit>("Text_TL")->setText(tl);
    }
    QListWidgetItem* line(int row) { return control<QListWidget>("List1")->item(row); }
};

} // namespace

class TestSensorSettingsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void menuOpensTheDialogWithWhatTheSensorHolds();
    void ds18s20ResolutionIsFixed();
    void typedLimitsAreCheckedBeforeTheBus_data();
    void typedLimitsAreCheckedBeforeTheBus();
    void applyWritesReadsBackAndCopies();
    void eepromBringsBackWhatWasCopied();
    void cloneIsToldAndMarked();
    void applyForEverySensor();
    void alarmSearchListsTheSensorsInAlarm();
    void withoutASelectionOnlyTheBusWideButtonsWork();
    void theDialogStaysWithItsSensorWhenTheRowsChange();
};

void TestSensorSettingsView::menuOpensTheDialogWithWhatTheSensorHolds() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(0));
    QVERIFY(bench.view.sensorSettings()->isVisible());
    QCOMPARE(bench.field<QLabel>("Label_SENSOR")->text(), sim::romIdText(bench.b20));
    QVERIFY(bench.field<QLabel>("Label_FAMILIE")->text().startsWith(QStringLiteral("28")));
    QCOMPARE(bench.field<QLabel>("Label_VERSORGUNG")->text(),
             QStringLiteral("externe Versorgung (VDD)"));
    // The factory settings: TH 75, TL 70, 12 bits.
    QCOMPARE(bench.field<QLineEdit>("Text_TH")->text(), QStringLiteral("75"));
    QCOMPARE(bench.field<QLineEdit>("Text_TL")->text(), QStringLiteral("70"));
    auto* resolution = bench.field<QComboBox>("Combo_AUFLOESUNG");
    QVERIFY(resolution->isEnabled());
    QCOMPARE(resolution->currentData().toInt(), 12);
    QCOMPARE(resolution->count(), 4);
    QCOMPARE(resolution->itemText(0), QStringLiteral("9 Bit (93.75 ms)"));
    QCOMPARE(resolution->accessibleName(), QStringLiteral("Auflösung"));
    QVERIFY(bench.sim.messages.texts.isEmpty());
}

void TestSensorSettingsView::ds18s20ResolutionIsFixed() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(1));
    QVERIFY(!bench.field<QComboBox>("Combo_AUFLOESUNG")->isEnabled());
    auto* note = bench.field<QLabel>("Label_AUFLOESUNG_FEST");
    QVERIFY(!note->isHidden());
    QVERIFY(note->text().startsWith(QStringLiteral("DS18S20: feste Auflösung")));
    // The parasite-powered sensor says so in the dialog and on its list line.
    QCOMPARE(bench.field<QLabel>("Label_VERSORGUNG")->text(),
             QStringLiteral("parasitär (über die Datenleitung)"));
    QVERIFY(bench.line(1)->toolTip().contains(QStringLiteral("Versorgung: parasitär")));
    QVERIFY(!bench.line(0)->toolTip().contains(QStringLiteral("parasitär")));
}

void TestSensorSettingsView::typedLimitsAreCheckedBeforeTheBus_data() {
    QTest::addColumn<QString>("th");
    QTest::addColumn<QString>("tl");
    QTest::addColumn<QString>("message");
    QTest::newRow("TH out of range") << "130"
                                     << "0"
                                     << "TH muss eine ganze Zahl von -55 bis 125 °C sein";
    QTest::newRow("TL not a whole number") << "30"
                                           << "1,5"
                                           << "TL muss eine ganze Zahl von -55 bis 125 °C sein";
    QTest::newRow("TL above TH") << "10"
                                 << "20"
                                 << "TL (20 °C) darf nicht über TH (10 °C) liegen: der Sensor "
                                    "wäre bei jeder Temperatur im Alarm";
}

void TestSensorSettingsView::typedLimitsAreCheckedBeforeTheBus() {
    QFETCH(QString, th);
    QFETCH(QString, tl);
    QFETCH(QString, message);
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(0));
    bench.sim.device.clearFrames();
    bench.typeLimits(th, tl);
    for (const char* button : {"Command_UEBERNEHMEN", "Command_ALLE_UEBERNEHMEN"}) {
        bench.sim.messages.texts.clear();
        bench.clickField(button);
        QCOMPARE(bench.sim.messages.texts, QStringList{message});
    }
    QVERIFY(bench.sim.device.frames().isEmpty());
}

void TestSensorSettingsView::applyWritesReadsBackAndCopies() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(0));
    bench.typeLimits(QStringLiteral("-5"), QStringLiteral("-30"));
    auto* resolution = bench.field<QComboBox>("Combo_AUFLOESUNG");
    resolution->setCurrentIndex(resolution->findData(10));
    bench.clickField("Command_UEBERNEHMEN");
    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("Einstellung übernommen und im EEPROM gespeichert")});
    QCOMPARE(bench.sim.bus().sensor(bench.b20)->eeprom(),
             (std::array<quint8, 3>{quint8(-5), quint8(-30), 0x3F}));
}

void TestSensorSettingsView::eepromBringsBackWhatWasCopied() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(2));
    bench.typeLimits(QStringLiteral("40"), QStringLiteral("-20"));
    bench.clickField("Command_UEBERNEHMEN");
    // Refused (the clone keeps 12 bits), so nothing is copied.
    auto* resolution = bench.field<QComboBox>("Combo_AUFLOESUNG");
    resolution->setCurrentIndex(resolution->findData(9));
    bench.typeLimits(QStringLiteral("100"), QStringLiteral("90"));
    bench.clickField("Command_UEBERNEHMEN");
    // Typed over again, not applied.
    bench.typeLimits(QStringLiteral("10"), QStringLiteral("5"));

    bench.clickField("Command_EEPROM_LADEN");
    QCOMPARE(bench.field<QLineEdit>("Text_TH")->text(), QStringLiteral("40"));
    QCOMPARE(bench.field<QLineEdit>("Text_TL")->text(), QStringLiteral("-20"));
    QCOMPARE(resolution->currentData().toInt(), 12);
    QVERIFY(bench.sim.device.frames().contains(sim::Frame{'W', 0xB8}));
}

void TestSensorSettingsView::cloneIsToldAndMarked() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(2));
    bench.typeLimits(QStringLiteral("40"), QStringLiteral("-20"));
    auto* resolution = bench.field<QComboBox>("Combo_AUFLOESUNG");
    resolution->setCurrentIndex(resolution->findData(9));
    bench.clickField("Command_UEBERNEHMEN");
    QCOMPARE(bench.sim.messages.texts.size(), 1);
    QVERIFY(bench.sim.messages.texts[0].startsWith(
        QStringLiteral("Sensor hat die Auflösung nicht übernommen (Nachbau?)")));
    // The dialog shows what the sensor works with now: its EEPROM's factory values.
    QCOMPARE(bench.field<QLineEdit>("Text_TH")->text(), QStringLiteral("75"));
    QCOMPARE(bench.field<QLineEdit>("Text_TL")->text(), QStringLiteral("70"));
    QCOMPARE(resolution->currentData().toInt(), 12);
    QVERIFY(bench.line(2)->toolTip().startsWith(QStringLiteral("Einstellung nicht übernommen")));
    QVERIFY(bench.line(2)->data(Qt::BackgroundRole).isValid());
    QVERIFY(!bench.line(0)->data(Qt::BackgroundRole).isValid());
}

void TestSensorSettingsView::applyForEverySensor() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(0));
    bench.typeLimits(QStringLiteral("40"), QStringLiteral("0"));
    auto* resolution = bench.field<QComboBox>("Combo_AUFLOESUNG");
    resolution->setCurrentIndex(resolution->findData(11));
    bench.clickField("Command_ALLE_UEBERNEHMEN");
    QCOMPARE(bench.sim.messages.texts.size(), 1);
    QVERIFY(bench.sim.messages.texts[0].startsWith(sim::romIdText(bench.clone) +
                                                   ": Sensor hat die Auflösung nicht"));
    QCOMPARE(bench.sim.bus().sensor(bench.b20)->eeprom(), (std::array<quint8, 3>{40, 0, 0x5F}));
    QCOMPARE(bench.sim.bus().sensor(bench.s20)->eeprom(), (std::array<quint8, 3>{40, 0, 0xFF}));
}

void TestSensorSettingsView::alarmSearchListsTheSensorsInAlarm() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(0));
    // TH 30, TL -10: the DS18S20 at 35 and the clone at -12 are in alarm.
    bench.typeLimits(QStringLiteral("30"), QStringLiteral("-10"));
    bench.clickField("Command_ALLE_UEBERNEHMEN");
    bench.sim.messages.texts.clear();
    bench.clickField("Command_ALARMSUCHE");
    QCOMPARE(bench.sim.messages.texts, QStringList());
    const QStringList found = listTexts(bench.field<QListWidget>("List_ALARM"));
    QCOMPARE(found.size(), 2);
    QVERIFY(found.contains(sim::romIdText(bench.s20) + QStringLiteral("   35.00 °C")));
    QVERIFY(found.contains(sim::romIdText(bench.clone) + QStringLiteral("   -12.00 °C")));

    bench.sim.bus().sensor(bench.s20)->setTemperature(20.0);
    bench.sim.bus().sensor(bench.clone)->setTemperature(20.0);
    bench.clickField("Command_ALARMSUCHE");
    QCOMPARE(listTexts(bench.field<QListWidget>("List_ALARM")),
             QStringList{QStringLiteral("kein Sensor im Alarm")});
}

void TestSensorSettingsView::withoutASelectionOnlyTheBusWideButtonsWork() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    bench.control<QListWidget>("List1")->clearSelection();
    bench.trigger("MENUE_TEMPERATURSENSOREN");
    QVERIFY(bench.view.sensorSettings());
    QCOMPARE(bench.field<QLabel>("Label_SENSOR")->text(),
             QStringLiteral("kein Temperatursensor ausgewählt"));
    QVERIFY(!bench.field<QPushButton>("Command_UEBERNEHMEN")->isEnabled());
    QVERIFY(!bench.field<QPushButton>("Command_EEPROM_LADEN")->isEnabled());
    QVERIFY(bench.field<QPushButton>("Command_ALLE_UEBERNEHMEN")->isEnabled());
    QVERIFY(bench.field<QPushButton>("Command_ALARMSUCHE")->isEnabled());
    // Nothing was read for no sensor.
    QVERIFY(bench.sim.device.frames().isEmpty());
}

void TestSensorSettingsView::theDialogStaysWithItsSensorWhenTheRowsChange() {
    SettingsWindowBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.openFor(0));
    bench.typeLimits(QStringLiteral("40"), QStringLiteral("-20"));
    const std::array<quint8, 3> factory{0x4B, 0x46, 0x7F};
    // A search while the dialog is open lists the sensors in another order: the DS18B20's row now
    // holds the clone, and its own is further down.
    SlaveTable& table = bench.sim.table();
    table.SLAVE_ROM[0] = sim::romIdText(bench.clone);
    table.SLAVE_ROM[2] = sim::romIdText(bench.b20);
    bench.view.Command_REFRESH_Click();
    bench.clickField("Command_UEBERNEHMEN");
    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("Einstellung übernommen und im EEPROM gespeichert")});
    QCOMPARE(bench.sim.bus().sensor(bench.b20)->eeprom(),
             (std::array<quint8, 3>{40, quint8(-20), 0x7F}));
    QCOMPARE(bench.sim.bus().sensor(bench.clone)->eeprom(), factory);
    QCOMPARE(bench.field<QLabel>("Label_SENSOR")->text(), sim::romIdText(bench.b20));

    // Gone from the list: refused with a message, nothing sent.
    table.SLAVE_ROM[2].clear();
    bench.view.Command_REFRESH_Click();
    bench.sim.messages.texts.clear();
    bench.sim.device.clearFrames();
    for (const char* button : {"Command_UEBERNEHMEN", "Command_EEPROM_LADEN"}) {
        bench.clickField(button);
        QCOMPARE(bench.sim.messages.texts,
                 QStringList{QStringLiteral("Sensor %1 steht nicht mehr in der Liste: bitte neu "
                                            "auswählen")
                                 .arg(sim::romIdText(bench.b20))});
        bench.sim.messages.texts.clear();
    }
    QVERIFY(bench.sim.device.frames().isEmpty());
    QCOMPARE(bench.sim.bus().sensor(bench.clone)->eeprom(), factory);
}

QTEST_MAIN(TestSensorSettingsView)
#include "tst_sensor_settings_view.moc"
