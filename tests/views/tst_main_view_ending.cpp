#include "MainWindowBench.h"
#include "registry/ConfigFile.h"
#include "sim/SlaveList.h"

#include <QFile>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

enum class Ending { MenuBeenden, CloseMainWindow, SearchViewEnd };

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestMainViewEnding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endingDuringAMeasurementStopsAtOnce_data();
    void endingDuringAMeasurementStopsAtOnce();
};

void TestMainViewEnding::endingDuringAMeasurementStopsAtOnce_data() {
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Beenden") << Ending::MenuBeenden;
    QTest::newRow("main window closed") << Ending::CloseMainWindow;
    QTest::newRow("END in the search view") << Ending::SearchViewEnd;
}

void TestMainViewEnding::endingDuringAMeasurementStopsAtOnce() {
    QFETCH(Ending, ending);
    MainWindowBench bench;
    QVERIFY(bench.valid());
    sim::addSlaves(bench.sim.bus(), QStringLiteral("28,28,28,28"));
    bench.view.show();
    bench.click("Command_SEARCH");
    bench.trigger("MENUE_SEARCH");
    const qint64 start = bench.sim.elapsedMs();
    int framesAfterEnd = -1;
    bench.sim.device.onFrame = [&](const sim::Frame& frame) {
        if (framesAfterEnd >= 0) {
            ++framesAfterEnd;
            return;
        }
        // While the first sensor's scratchpad is being read.
        if (frame.command != 'R')
            return;
        framesAfterEnd = 0;
        switch (ending) {
        case Ending::MenuBeenden:
            bench.trigger("MENUE_BEENDEN");
            break;
        case Ending::CloseMainWindow:
            bench.view.close();
            break;
        case Ending::SearchViewEnd:
            bench.searchControl<QAction>("MENUE_END")->trigger();
            break;
        }
    };

    bench.click("Command_MESSEN_EINZELN");

    QCOMPARE(framesAfterEnd, 0);
    // Only the first row's conversion second passed; the other three rows cost nothing.
    QCOMPARE(bench.sim.elapsedMs() - start, 1000);
    QVERIFY(bench.sim.link().ending());
    QVERIFY(!bench.view.isVisible());
    QVERIFY(!bench.view.searchView().isVisible());
    // Nothing is saved on the way out.
    QVERIFY(!QFile::exists(configFilePath(bench.folder.path())));
    QCOMPARE(bench.sim.messages.texts, QStringList());
}

QTEST_MAIN(TestMainViewEnding)
#include "tst_main_view_ending.moc"
