#include "HistoryViewsBench.h"
#include "sim/RomCode.h"
#include "sim/SlaveList.h"
#include "views/Form_SENSOREN.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// Three sensors whose lines change with every reading of their temperatures.
const QString kThreeSensors = QStringLiteral("28@21.5,28@22,10@25");

sim::TemperatureSensor* sensorOfLine(HistoryViewsBench& bench, int row) {
    return bench.sim.bus().sensor(*sim::romCodeFromIdText(bench.sim.table().SLAVE_ROM[row]));
}

} // namespace

class TestMainViewSeries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCycleKeepsTheSelectedLine();
    void aCycleShowsEveryFamilysValues_data();
    void aCycleShowsEveryFamilysValues();
};

void TestMainViewSeries::aCycleKeepsTheSelectedLine() {
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.listSlaves(kThreeSensors));
    QVERIFY(bench.view.series().start(60));
    auto* list = bench.control<QListWidget>("List1");
    const QList<QListWidgetItem*> items{list->item(0), list->item(1), list->item(2)};
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items[1]).center());
    QCOMPARE(list->currentRow(), 1);
    sensorOfLine(bench, 1)->setTemperature(30.5);

    bench.view.series().runDueCycle();

    QVERIFY2(bench.lines().at(1).contains(QStringLiteral("30.50 °C")),
             qPrintable(bench.lines()[1]));
    // The same lines, changed in place; the user's line is still selected and current.
    QCOMPARE((QList<QListWidgetItem*>{list->item(0), list->item(1), list->item(2)}), items);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{items[1]});
    // So the sensor settings open on that line's sensor.
    bench.trigger("MENUE_TEMPERATURSENSOREN");
    QVERIFY(bench.view.sensorSettings());
    QCOMPARE(
        bench.view.sensorSettings()->findChild<QLabel*>(QStringLiteral("Label_SENSOR"))->text(),
        bench.sim.table().SLAVE_ROM[1]);
}

void TestMainViewSeries::aCycleShowsEveryFamilysValues_data() {
    QTest::addColumn<bool>("series");
    QTest::newRow("a series' cycle") << true;
    QTest::newRow("MESSEN einzeln") << false;
}

void TestMainViewSeries::aCycleShowsEveryFamilysValues() {
    QFETCH(bool, series);
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.listSlaves(QStringLiteral("28@21.5,") + QLatin1String(sim::kEveryOtherFamily)));
    const QStringList before = bench.lines();

    // Every family's reading goes to the log; one it could not take would end the series.
    QString stopped;
    QObject::connect(&bench.view.series(), &MeasuringSeries::stoppedByLog,
                     [&](const QString& text) { stopped = text; });
    if (series)
        QVERIFY2(bench.view.series().start(60), qPrintable(stopped));
    else
        bench.click("Command_MESSEN_EINZELN");

    // Each line shows its slave's values where a sensor shows its temperature, the rest of the
    // line as it was.
    const QStringList after = bench.lines();
    QCOMPARE(after.size(), before.size());
    const auto lineOf = [&](quint8 family, quint64 serial) {
        const int row = bench.sim.table().rowOf(romIdOf(family, serial)).value_or(-1);
        return after.value(row);
    };
    const QString degrees = QStringLiteral(" °C");
    QVERIFY2(lineOf(0x28, 1).contains(QStringLiteral("21.50") + degrees),
             qPrintable(after.join('\n')));
    QVERIFY2(lineOf(0x3A, 9).contains(QStringLiteral("A aus / B aus")),
             qPrintable(after.join('\n')));
    QVERIFY2(lineOf(0x1D, 10).contains(QStringLiteral("A 1200 / B 0")),
             qPrintable(after.join('\n')));
    QVERIFY2(lineOf(0x26, 11).contains(QStringLiteral("21.50 °C / ")) &&
                 lineOf(0x26, 11).contains(QStringLiteral(" %RH")),
             qPrintable(after.join('\n')));
    QVERIFY2(lineOf(0x29, 12).contains(QStringLiteral("alle aus")), qPrintable(after.join('\n')));
    QVERIFY2(lineOf(0x42, 13).contains(QStringLiteral("20.00") + degrees),
             qPrintable(after.join('\n')));
    QVERIFY2(lineOf(0x42, 14).contains(QStringLiteral("19.50") + degrees),
             qPrintable(after.join('\n')));
    QCOMPARE(bench.view.series().running(), series);

    // The longest lines (a DS28EA00's) are shown whole: the list scrolls sideways.
    const QListWidget* list = bench.control<QListWidget>("List1");
    const QFontMetrics metrics(list->font());
    for (int position = 0; position < list->count(); ++position) {
        const QListWidgetItem* item = list->item(position);
        QVERIFY2(list->visualItemRect(item).width() >= metrics.horizontalAdvance(item->text()),
                 qPrintable(item->text()));
    }
}

QTEST_MAIN(TestMainViewSeries)
#include "tst_main_view_series.moc"
