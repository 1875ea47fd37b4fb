#include "HistoryViewsBench.h"
#include "sim/RomCode.h"
#include "views/Form_SENSOREN.h"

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

QTEST_MAIN(TestMainViewSeries)
#include "tst_main_view_series.moc"
