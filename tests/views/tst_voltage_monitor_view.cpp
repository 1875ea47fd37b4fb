#include "FileMode.h"
#include "MainWindowBench.h"
#include "PermissionsEnforced.h"
#include "registry/VoltageMonitors.h"
#include "sim/Ds2438.h"

using namespace quentaris;
using namespace quentaris::testing;

namespace {

constexpr int kMonitorRow = 1;

// A DS18B20 in row 0 and a DS2438 in row 1 whose VAD gives a humidity, listed.
struct MonitorWindowBench : MainWindowBench {
    const sim::RomCode sensor = sim::romCode(0x28, 0x11);
    const sim::RomCode rom = sim::romCode(sim::Ds2438::kFamily, 0x2438);
    const QString romId = sim::romIdText(rom);

    MonitorWindowBench() {
        sim.bus().addSensor(sensor, 20.0);
        sim::Ds2438& monitor = sim.bus().addDs2438(rom, 21.5);
        monitor.setVdd(5.0);
        monitor.setVad(1.25);
        sim.table().SLAVE_ROM[0] = sim::romIdText(sensor);
        sim.table().SLAVE_ROM[kMonitorRow] = romId;
        view.Command_REFRESH_Click();
    }

    QAction* entry() { return control<QAction>("MENUE_FEUCHTE_MESSEN"); }
    QByteArray file() const { return ProgramFolder::read(voltageMonitorsPath(folder.path())); }
    // The monitor's line after "MESSEN einzeln".
    QString measuredLine() {
        click("Command_MESSEN_EINZELN");
        return lines().value(kMonitorRow);
    }
};

} // namespace

class TestVoltageMonitorView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyAMonitorLineOffersTheEntry();
    void untickedTheNextMeasurementShowsTheVoltage();
    void aFolderThatCannotBeWrittenChangesNothing_data();
    void aFolderThatCannotBeWrittenChangesNothing();
};

void TestVoltageMonitorView::onlyAMonitorLineOffersTheEntry() {
    MonitorWindowBench bench;
    QVERIFY(bench.valid());
    bench.sim.station.voltageMonitors = {bench.romId};
    QCOMPARE(bench.entry()->text(), QStringLiteral("Feuchte messen"));
    QVERIFY(bench.entry()->isCheckable());
    QVERIFY(bench.control<QListWidget>("List1")->actions().contains(bench.entry()));
    QVERIFY(!bench.entry()->isVisible());
    bench.view.selectRow(0);
    QVERIFY(!bench.entry()->isVisible());
    QVERIFY(!bench.entry()->isEnabled());
    // Each time it shows what the monitor of the line selected now does.
    bench.view.selectRow(kMonitorRow);
    QVERIFY(bench.entry()->isVisible());
    QVERIFY(bench.entry()->isEnabled());
    QVERIFY(!bench.entry()->isChecked());
    bench.view.selectRow(0);
    bench.sim.station.voltageMonitors.clear();
    bench.view.selectRow(kMonitorRow);
    QVERIFY(bench.entry()->isChecked());
}

void TestVoltageMonitorView::untickedTheNextMeasurementShowsTheVoltage() {
    MonitorWindowBench bench;
    QVERIFY(bench.valid());
    const QString withHumidity = bench.measuredLine();
    QVERIFY2(withHumidity.contains(QStringLiteral("21.50 °C / 14.4 %RH")),
             qPrintable(withHumidity));

    bench.view.selectRow(kMonitorRow);
    bench.entry()->trigger();
    QVERIFY(!bench.entry()->isChecked());
    QCOMPARE(bench.file(), (bench.romId + QStringLiteral("\r\n")).toLatin1());
    QCOMPARE(bench.sim.station.voltageMonitors, QSet<QString>{bench.romId});
    const QString withVoltage = bench.measuredLine();
    QVERIFY2(withVoltage.contains(QStringLiteral("21.50 °C / 1.25 V")) &&
                 !withVoltage.contains(QStringLiteral("%RH")),
             qPrintable(withVoltage));

    // Ticked again: the file names it no more, and the humidity is back.
    bench.view.selectRow(kMonitorRow);
    bench.entry()->trigger();
    QVERIFY(bench.entry()->isChecked());
    QCOMPARE(bench.file(), QByteArray(""));
    QVERIFY(bench.sim.station.voltageMonitors.isEmpty());
    QCOMPARE(bench.measuredLine(), withHumidity);
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

void TestVoltageMonitorView::aFolderThatCannotBeWrittenChangesNothing_data() {
    QTest::addColumn<bool>("humidity"); // what the monitor gives before the click
    QTest::newRow("unticking") << true;
    QTest::newRow("ticking") << false;
}

void TestVoltageMonitorView::aFolderThatCannotBeWrittenChangesNothing() {
    QFETCH(bool, humidity);
    MonitorWindowBench bench;
    QVERIFY(bench.valid());
    const QSet<QString> before = humidity ? QSet<QString>() : QSet<QString>{bench.romId};
    QVERIFY(saveVoltageMonitors(bench.folder.path(), before));
    bench.sim.station.voltageMonitors = before;
    const QByteArray file = bench.file();
    bench.view.selectRow(kMonitorRow);
    QCOMPARE(bench.entry()->isChecked(), humidity);

    {
        const FileMode mode(bench.folder.path(), 0555);
        const PermissionsEnforced enforced;
        bench.entry()->trigger();
    }

    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("QUENTARIS-SPANNUNG.txt - nicht gespeichert !")});
    QCOMPARE(bench.entry()->isChecked(), humidity);
    QCOMPARE(bench.sim.station.voltageMonitors, before);
    QCOMPARE(bench.file(), file);
    QCOMPARE(bench.measuredLine().contains(QStringLiteral("21.50 °C / 14.4 %RH")), humidity);
}

QTEST_MAIN(TestVoltageMonitorView)
#include "tst_voltage_monitor_view.moc"
