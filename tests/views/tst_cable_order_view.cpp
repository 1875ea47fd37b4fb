/*
 * Checks the search view's "Reihenfolge am Kabel" box on a simulated bus where the cable order of
 * the DS28EA00s differs from the order the plain search finds them in. Each test builds a
 * ChainWindowBench, which adds slaves from a text spec to the simulated station. It then loads the
 * view through the menu, sets the boxes and clicks SEARCH. Results are read from the listed lines,
 * the found list, the messages the station collected and the frames the simulated adapter
 * received. Fault callbacks damage single devices before a search, and one test changes the bus
 * from a frame hook during the search.
 */
#include "MainWindowBench.h"
#include "sim/Ds28ea00.h"
#include "sim/SlaveList.h"

#include <algorithm>
#include <functional>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// The bus of the chain's own tests: three DS28EA00 along the cable in the order 3, 1, 2, a
// DS18B20 among them that takes no part.
const QString kBus = QStringLiteral("42:3,42:1,28@21,42:2");

// ROM id text of the DS28EA00 with this serial, matching the "42:n" entries of kBus.
QString chained(quint64 serial) {
    return romIdOf(0x42, serial);
}

// The id under which the tests expect the DS18B20 of kBus to be listed.
const QString kDs18b20 = romIdOf(0x28, 3);

// Looks the slave up by its ROM code and downcasts it. The serial must name a DS28EA00 on the bus,
// since a missing or other slave gives a null pointer that is then dereferenced.
sim::Ds28ea00& device(SimStation& sim, quint64 serial) {
    return *dynamic_cast<sim::Ds28ea00*>(sim.bus().find(sim::romCode(0x42, serial)));
}

// Meant only for kBus, whose chained serials are 1, 2 and 3. It is true when none of them is left
// in a chain state other than Off.
bool allChainsOff(SimStation& sim) {
    for (const quint64 serial : {1, 2, 3}) {
        if (device(sim, serial).chainState() != sim::Ds28ea00::ChainState::Off)
            return false;
    }
    return true;
}

// Counts the frames the simulated adapter saw that equal this write frame; the tests read zero as
// "no chain was tried".
qsizetype chainCommands(const SimStation& sim) {
    return std::ranges::count(sim.device.frames(), sim::Frame{'W', 0x99});
}

// The ROM id of each list line, top to bottom.
QStringList romIdsOf(const QStringList& lines) {
    // section(..., 1, 1) takes the text between the first and second "---", so "001---<ROM
    // id>---Sensor 3" gives the ROM id.
    QStringList ids;
    for (const QString& line : lines)
        ids.append(line.section(QStringLiteral("---"), 1, 1));
    return ids;
}

using Fault = std::function<void(SimStation&)>;

// The main window and its search view on a bus of DS28EA00s.
struct ChainWindowBench : MainWindowBench {
    // slaves defaults to kBus; the failure tests pass other buses.
    explicit ChainWindowBench(const QString& slaves = kBus) {
        added = sim::addSlaves(sim.bus(), slaves);
    }
    // Usable only when the window bench is valid and addSlaves put nothing into added.
    bool valid() const { return MainWindowBench::valid() && added.isEmpty(); }

    // Loads the search view, ticks its boxes and clicks its SEARCH.
    void search(bool alongCable, bool closeWhenDone = false) {
        // The view is loaded first so its controls exist. Both boxes are set before the click,
        // because the search reads them then.
        trigger("MENUE_SEARCH");
        searchControl<QCheckBox>("Check_SCHLIESSEN")->setChecked(closeWhenDone);
        searchControl<QCheckBox>("Check_REIHENFOLGE")->setChecked(alongCable);
        QTest::mouseClick(searchControl<QPushButton>("Command_SEARCH"), Qt::LeftButton);
    }

    // What addSlaves returned; valid() wants it empty.
    QString added;
};

} // namespace

// Each test builds its own bench, so no bus, fault or frame hook carries over to the next.
class TestCableOrderView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chainedSensorsComeFirstWithTheirPlaces_data();
    void chainedSensorsComeFirstWithTheirPlaces();
    void theBoxIsUntickedAndThePlainSearchSendsNoChain();
    void aBrokenChainIsToldAndChangesNothing_data();
    void aBrokenChainIsToldAndChangesNothing();
    void noOrderIsSoughtAfterTheBusChangedDuringTheSearch();
};

void TestCableOrderView::chainedSensorsComeFirstWithTheirPlaces_data() {
    QTest::addColumn<bool>("closeWhenDone");
    QTest::newRow("view stays open") << false;
    QTest::newRow("view closes when done") << true;
}

// closeWhenDone only decides whether the view stays loaded; the cable order, numbering and saved
// order must come out the same either way.
void TestCableOrderView::chainedSensorsComeFirstWithTheirPlaces() {
    QFETCH(bool, closeWhenDone);
    ChainWindowBench bench;
    QVERIFY(bench.valid());
    // Gives each chained sensor a comment naming its serial, so the checks can tell that comments
    // follow their sensor and not the line's place.
    for (const quint64 serial : {1, 2, 3})
        QVERIFY(ProgramFolder::write(bench.commentFile(chained(serial)),
                                     "Sensor " + QByteArray::number(serial)));

    bench.search(true, closeWhenDone);

    // Chained devices come first in cable order 3, 1, 2, and the DS18B20, which is not in the
    // chain, comes after them.
    const QStringList order{chained(3), chained(1), chained(2), kDs18b20};
    const QStringList lines = bench.lines();
    QCOMPARE(romIdsOf(lines), order);
    // The line's number is the place along the cable; each comment goes with its sensor.
    for (const auto& [place, serial] : {std::pair{1, 3}, {2, 1}, {3, 2}}) {
        // place counts from 1, so place 1 is index 0. For {1, 3} the line must start with "001---"
        // plus chained(3) and end with "---Sensor 3".
        const QString& line = lines[place - 1];
        QVERIFY2(line.startsWith(QStringLiteral("00%1---").arg(place) + chained(serial)) &&
                     line.endsWith(QStringLiteral("---Sensor %1").arg(serial)),
                 qPrintable(line));
    }
    // The DS18B20 got no comment file, so its line ends with an empty comment field.
    QVERIFY(lines[3].endsWith(QStringLiteral("---")));
    QCOMPARE(bench.view.searchView().loaded(), !closeWhenDone);
    // Only chained entries carry a "n. " prefix with their place; the DS18B20 is listed under its
    // bare id.
    if (!closeWhenDone)
        QCOMPARE(bench.found(), (QStringList{QStringLiteral("1. ") + chained(3),
                                             QStringLiteral("2. ") + chained(1),
                                             QStringLiteral("3. ") + chained(2), kDs18b20}));
    // The search must leave every chained device back in chain state Off.
    QVERIFY(allChainsOff(bench.sim));
    QCOMPARE(bench.sim.messages.texts, QStringList());

    // "Konfiguration speichern" keeps every slave, in the order shown.
    bench.trigger("MENUE_KONFIG_SPEICHERN");
    // The saved configuration has CRLF line ends and is split on them.
    const QStringList saved = QString::fromLatin1(ProgramFolder::read(bench.folder.configPath()))
                                  .split(QStringLiteral("\r\n"));
    // Entries 1 to 4 must be the four ROM ids in the shown order and entry 5 must be empty; entry
    // 0 is not compared.
    QCOMPARE(saved.mid(1, 5), order + QStringList{QString()});
}

void TestCableOrderView::theBoxIsUntickedAndThePlainSearchSendsNoChain() {
    ChainWindowBench bench;
    QVERIFY(bench.valid());
    // Opening the view through the menu loads the box being checked.
    bench.trigger("MENUE_SEARCH");
    auto* box = bench.searchControl<QCheckBox>("Check_REIHENFOLGE");
    QCOMPARE(box->text(), QStringLiteral("Reihenfolge am Kabel"));
    QVERIFY(!box->isChecked());

    QTest::mouseClick(bench.searchControl<QPushButton>("Command_SEARCH"), Qt::LeftButton);
    // The plain search must find all four slaves in an order other than the cable order, or the
    // two kinds of search could not be told apart.
    const QStringList searchOrder = romIdsOf(bench.lines());
    QCOMPARE(searchOrder.size(), 4);
    QVERIFY(searchOrder != (QStringList{chained(3), chained(1), chained(2), kDs18b20}));
    bench.click("Command_SEARCH");
    // A second plain search gives the same order, so the first order is stable across searches.
    QCOMPARE(romIdsOf(bench.lines()), searchOrder);
    // Neither plain search may send a chain frame.
    QCOMPARE(chainCommands(bench.sim), 0);

    // Ticked once, the box is unticked again when the view is loaded anew.
    bench.search(true, true);
    // The ticked search sends at least one chain frame, which shows that the zero count above
    // could have been otherwise.
    QVERIFY(chainCommands(bench.sim) > 0);
    bench.trigger("MENUE_SEARCH");
    // box is the pointer taken earlier, so this check relies on the reload keeping the same
    // checkbox object.
    QVERIFY(!box->isChecked());
}

void TestCableOrderView::aBrokenChainIsToldAndChangesNothing_data() {
    QTest::addColumn<QString>("slaves");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");
    // Every chain failure reuses this message, filled in with its reason; the bus without a
    // DS28EA00 has a message of its own.
    const QString notFound = QStringLiteral("Reihenfolge am Kabel nicht gefunden: %1 Die Liste "
                                            "bleibt in der Reihenfolge der Suche.");
    // Serial 1 sits second along the cable (order 3, 1, 2), which is why the reason names the 2.
    // DS28EA00.
    QTest::newRow("second's code damaged")
        << kBus << Fault([](SimStation& sim) { device(sim, 1).setRomCrcDamaged(true); })
        << notFound.arg(QStringLiteral("Die ROM-ID des 2. DS28EA00 der Kette war zweimal "
                                       "fehlerhaft (ein gestörtes Kabel, oder zwei DS28EA00, "
                                       "deren EN auf low liegt)."));
    // Serial 2 is third along the cable, so with its EN wire broken the chain reaches only two of
    // the three devices found.
    QTest::newRow("wire to the third's EN broken")
        << kBus << Fault([](SimStation& sim) { device(sim, 2).setEnWireBroken(true); })
        << notFound.arg(QStringLiteral("Die Kette erreicht nur 2 der 3 gefundenen DS28EA00 (ein "
                                       "unterbrochener Draht zu EN, oder ein DS28EA00 davor, der "
                                       "DONE nicht auf low zieht)."));
    // Serial 3 is first along the cable, and the reason names it by its ROM id.
    QTest::newRow("first refuses DONE") << kBus << Fault([](SimStation& sim) {
        device(sim, 3).setChainFault(sim::Ds28ea00::ChainFault::RefusesDone);
    }) << notFound.arg(chained(3) + QStringLiteral(" hat chain DONE nicht bestätigt."));
    // This spec holds no 42 entry, so there is nothing to chain and no fault is needed.
    QTest::newRow("no DS28EA00 on the bus")
        << QStringLiteral("28@21,10") << Fault([](SimStation&) {})
        << QStringLiteral("Kein DS28EA00 am Bus: es gibt keine Reihenfolge am Kabel.");
}

void TestCableOrderView::aBrokenChainIsToldAndChangesNothing() {
    QFETCH(QString, slaves);
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    ChainWindowBench bench(slaves);
    QVERIFY(bench.valid());
    // The fault is in place before both searches, so the plain search records the list as it looks
    // with the fault.
    fault(bench.sim);
    // The plain search comes first. It records the lines and found entries that the chain attempt
    // must leave untouched, and it must report nothing.
    bench.search(false);
    const QStringList lines = bench.lines();
    const QStringList found = bench.found();
    QCOMPARE(bench.sim.messages.texts, QStringList());

    bench.search(true);
    // Exactly one message, the row's reason, and the list and found entries stay as the plain
    // search left them.
    QCOMPARE(bench.sim.messages.texts, QStringList{reason});
    QCOMPARE(bench.lines(), lines);
    QCOMPARE(bench.found(), found);
}

void TestCableOrderView::noOrderIsSoughtAfterTheBusChangedDuringTheSearch() {
    ChainWindowBench bench;
    QVERIFY(bench.valid());
    // Every slave but the one found first leaves before the second pass, which finds it again.
    QString first;
    int searches = 0;
    // Runs on each frame the simulated adapter gets. Only the second frame equal to this one acts;
    // the comment above calls it the second pass.
    bench.sim.device.onFrame = [&](const sim::Frame& frame) {
        if (!(frame == sim::Frame{'W', 0xF0}) || ++searches != 2)
            return;
        // Row 0 of the station's table holds the slave the first pass found first.
        first = bench.sim.table().SLAVE_ROM[0];
        // The codes are gathered first and removed after the loop, because removing inside it
        // would shift the indices being walked.
        QList<sim::RomCode> leaving;
        for (int i = 0; i < bench.sim.bus().count(); ++i) {
            if (sim::romIdText(bench.sim.bus().slave(i).rom()) != first)
                leaving.append(bench.sim.bus().slave(i).rom());
        }
        for (const sim::RomCode& code : leaving)
            bench.sim.bus().remove(code);
    };

    bench.search(true);

    // The second pass finds first again, and the search reports this as a changed bus naming that
    // id.
    QCOMPARE(bench.sim.messages.texts,
             QStringList{QStringLiteral("Bus hat sich während der Suche geändert: %1 zweimal "
                                        "gefunden. Bitte erneut suchen !")
                             .arg(first)});
    // With the bus changed, no chain frame may be sent at all.
    QCOMPARE(chainCommands(bench.sim), 0);
    // The list keeps only the slave still on the bus.
    QCOMPARE(romIdsOf(bench.lines()), QStringList{first});
}

QTEST_MAIN(TestCableOrderView)
#include "tst_cable_order_view.moc"
