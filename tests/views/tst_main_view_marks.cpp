#include "MainWindowBench.h"
#include "MarkTexts.h"
#include "registry/SlaveHealth.h"
#include "sim/TemperatureSensor.h"

#include <QListWidget>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// The bus of the test: each slave shows one mark after a search and "MESSEN einzeln".
struct MarkedBus {
    sim::RomCode healthy = sim::romCode(0x28, 1);
    sim::RomCode damagedId = sim::romCode(0x28, 2);
    sim::RomCode powerOn = sim::romCode(0x10, 3);
    sim::RomCode damagedScratchpad = sim::romCode(0x22, 4);
    sim::RomCode goneAfterSearch = sim::romCode(0x28, 5);

    explicit MarkedBus(sim::OneWireBus& bus) {
        bus.addSensor(healthy, 25.0625);
        bus.addSensor(damagedId, 20.0).setRomCrcDamaged(true);
        bus.addSensor(powerOn, 30.0).setStuckAtPowerOn(true);
        bus.addSensor(damagedScratchpad, 10.0).damageScratchpadCrc(std::nullopt);
        bus.addSensor(goneAfterSearch, 15.0);
    }
};

QListWidgetItem* itemShowing(QListWidget* list, const QString& romId) {
    for (int position = 0; position < list->count(); ++position) {
        if (list->item(position)->text().contains(romId))
            return list->item(position);
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(SlaveMark)

class TestMainViewMarks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachLineCarriesItsMark_data();
    void eachLineCarriesItsMark();
    void searchViewMarksADamagedCode();
};

void TestMainViewMarks::eachLineCarriesItsMark_data() {
    QTest::addColumn<int>("slave"); // 0..4: the members of MarkedBus in order
    QTest::addColumn<SlaveMark>("mark");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<int>("failed");

    const QString degrees = QString::fromUtf8(" °C");
    QTest::newRow("healthy") << 0 << SlaveMark::Checked << "25.06" + degrees << false << 0;
    // Its reading is fine; its id is what the check found wrong.
    QTest::newRow("id damaged") << 1 << SlaveMark::IdDamaged << "20.00" + degrees << true << 0;
    QTest::newRow("power-on value")
        << 2 << SlaveMark::PowerOnValue << "85.00" + degrees << true << 0;
    QTest::newRow("scratchpad damaged after retry")
        << 3 << SlaveMark::ScratchpadDamaged << "?" << true << 1;
    QTest::newRow("no answer at the last reading") << 4 << SlaveMark::NoAnswer << "?" << true << 1;
}

void TestMainViewMarks::eachLineCarriesItsMark() {
    QFETCH(int, slave);
    QFETCH(SlaveMark, mark);
    QFETCH(QString, temperature);
    QFETCH(bool, coloured);
    QFETCH(int, failed);
    MainWindowBench bench;
    QVERIFY(bench.valid());
    MarkedBus bus(bench.sim.bus());
    bench.click("Command_SEARCH");
    QCOMPARE(bench.lines().size(), 5);
    bench.sim.bus().remove(bus.goneAfterSearch);
    bench.sim.messages.texts.clear();

    bench.click("Command_MESSEN_EINZELN");

    const sim::RomCode codes[] = {bus.healthy, bus.damagedId, bus.powerOn, bus.damagedScratchpad,
                                  bus.goneAfterSearch};
    sim::RomCode onTheBus = codes[slave];
    if (slave == 1)
        onTheBus[7] ^= sim::Slave::kCheckByteDamage;
    const QString romId = sim::romIdText(onTheBus);
    QListWidgetItem* item = itemShowing(bench.control<QListWidget>("List1"), romId);
    QVERIFY(item);
    // The line's text is the one it always was; the mark stands beside it.
    const int row = bench.control<QListWidget>("List1")->row(item);
    QCOMPARE(item->text(), QString::number(row + 1).rightJustified(3, u'0') + "---" + romId +
                               "---" + bench.sim.table().SLAVE_FAMILY[row] + "---" +
                               bench.sim.table().SLAVE_SCRATCHPAD[row] + "---" + temperature +
                               "---");
    const QString description =
        markWords(mark) +
        QStringLiteral("\nFehlgeschlagene Messungen seit dem Start: %1").arg(failed);
    QCOMPARE(item->toolTip(), description);
    QCOMPARE(item->data(Qt::AccessibleDescriptionRole).toString(), description);
    QCOMPARE(item->data(Qt::BackgroundRole).isValid(), coloured);
    QVERIFY(bench.sim.messages.texts.isEmpty());
}

void TestMainViewMarks::searchViewMarksADamagedCode() {
    MainWindowBench bench;
    QVERIFY(bench.valid());
    MarkedBus bus(bench.sim.bus());
    bench.trigger("MENUE_SEARCH");
    bench.searchControl<QCheckBox>("Check_SCHLIESSEN")->setChecked(false);
    QTest::mouseClick(bench.searchControl<QPushButton>("Command_SEARCH"), Qt::LeftButton);

    auto* found = bench.searchControl<QListWidget>("List1");
    QCOMPARE(found->count(), 5);
    sim::RomCode damaged = bus.damagedId;
    damaged[7] ^= sim::Slave::kCheckByteDamage;
    for (int position = 0; position < found->count(); ++position) {
        QListWidgetItem* item = found->item(position);
        const bool isDamaged = item->text() == sim::romIdText(damaged);
        // Listed as found, with the mark of a damaged id.
        QCOMPARE(item->toolTip(), markWords(isDamaged ? SlaveMark::IdDamaged : SlaveMark::Checked));
        QCOMPARE(item->data(Qt::AccessibleDescriptionRole).toString(), item->toolTip());
        QCOMPARE(item->data(Qt::BackgroundRole).isValid(), isDamaged);
    }
}

QTEST_MAIN(TestMainViewMarks)
#include "tst_main_view_marks.moc"
