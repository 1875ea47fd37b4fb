/*
 * Checks the history plot window opened from "Verlauf anzeigen" against logs the tests write.
 * PlotBench writes ten cycles a minute apart starting 40 minutes before now, then opens and lays
 * out the window. Helpers read back the chart's line series by name, the visible legend entries,
 * the labels actually drawn, and the time axis with its span. The tests cover lines broken at
 * unanswered readings, a value axis per unit, the legend's fit with fifteen lines and the note for
 * a missing or empty log. They also cover the range chooser, zoom and pan by keys, wheel and drag,
 * following a running series, and saving the plot as PNG.
 */
#include "HistoryViewsBench.h"
#include "views/Form_VERLAUF.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

using namespace quentaris;
using namespace quentaris::testing;

namespace {

// One minute in milliseconds, the spacing of the written cycles.
constexpr qint64 kMinute = HistoryLogFile::kMinuteMs;
constexpr int kCycles = 10;
// In this cycle the attic's reading is logged as unanswered.
constexpr int kUnansweredCycle = 4;
const QString kCellar = QStringLiteral("2900000000000128");
// ROM id of the attic sensor; with no comment saved, its lines are named by this id.
const QString kAttic = QStringLiteral("7000000000000228");

// Ten cycles a minute apart ending half an hour ago: the cellar steady, the attic unanswered
// once. The cellar's comment is "Keller", the attic has none.
struct PlotBench : HistoryViewsBench {
    // Cycle 9, the last, lies 40 - 9 = 31 minutes before now, so every cycle fits in the last
    // hour.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 40 * kMinute;

    // Each cycle logs both sensors. The cellar is always 12.5; the attic is 30.0 plus the cycle
    // number, except in the unanswered cycle. Returns false at the first failing step.
    bool writeLog() {
        HistoryLog log(logPath());
        if (!log.open() || !saveComment(kCellar, QStringLiteral("Keller")))
            return false;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const qint64 time = start + cycle * kMinute;
            // Cycle 5, for example, gives the attic 35.0.
            const Reading attic = cycle == kUnansweredCycle
                                      ? HistoryLogFile::unanswered(time, kAttic)
                                      : HistoryLogFile::checked(time, kAttic, 30.0 + cycle);
            if (!log.appendCycle({HistoryLogFile::checked(time, kCellar, 12.5), attic}))
                return false;
        }
        return true;
    }

    // Opens the window through the menu and lets it lay itself out.
    Form_VERLAUF* open() {
        // historyView() is null when the menu opened no window. The wait and the event processing
        // let the window lay itself out before anything is measured.
        trigger("MENUE_VERLAUF_ANZEIGEN");
        Form_VERLAUF* window = view.historyView();
        if (window && QTest::qWaitForWindowExposed(window))
            QCoreApplication::processEvents();
        return window;
    }
};

// Every series with this name, since one sensor may own several pieces; an entry is null for a
// series that is not a line series.
QList<QLineSeries*> linesNamed(QChart* chart, const QString& name) {
    QList<QLineSeries*> found;
    for (QAbstractSeries* series : chart->series()) {
        if (series->name() == name)
            found.append(qobject_cast<QLineSeries*>(series));
    }
    return found;
}

// Only visible markers count; the check of the split attic line expects one entry for its two
// pieces.
QStringList legendEntries(QChart* chart) {
    QStringList entries;
    for (QLegendMarker* marker : chart->legend()->markers()) {
        if (marker->isVisible())
            entries.append(marker->label());
    }
    return entries;
}

// The first horizontal axis as a date-time axis; null if the chart has none of that type.
QDateTimeAxis* timeAxis(QChart* chart) {
    return qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
}

// Milliseconds from the axis minimum to its maximum.
qint64 shownMs(QChart* chart) {
    return timeAxis(chart)->min().msecsTo(timeAxis(chart)->max());
}

QLabel* note(Form_VERLAUF* window) {
    return window->findChild<QLabel*>(QStringLiteral("Label_HINWEIS"));
}

QChartView* chartView(Form_VERLAUF* window) {
    return window->findChild<QChartView*>();
}

// The legend's labels as drawn, elided where they did not fit; only those that lie whole inside
// the chart.
QStringList drawnLegendLabels(QChart* chart) {
    // Walks every text item in the chart's scene and keeps those inside the legend that lie wholly
    // within the chart's rectangle. Sorting makes the comparison independent of drawing order.
    QStringList drawn;
    for (QGraphicsItem* item : chart->scene()->items()) {
        const auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
        if (text && text->isVisible() && chart->legend()->isAncestorOf(text) &&
            chart->sceneBoundingRect().contains(text->sceneBoundingRect()))
            drawn.append(text->toPlainText());
    }
    drawn.sort();
    return drawn;
}

} // namespace

class TestHistoryPlotView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneLinePerSlaveBrokenAtGaps();
    void otherQuantitiesOnAxesOfTheirUnits();
    void fifteenLinesHaveTheirNamesWholeInTheLegend();
    void missingOrEmptyLogIsSaidInTheWindow_data();
    void missingOrEmptyLogIsSaidInTheWindow();
    void rangeChooserShowsTheChosenSpan();
    void zoomAndPanByKeysWheelAndDrag_data();
    void zoomAndPanByKeysWheelAndDrag();
    void followsTheRunningSeries();
    void savesThePlotAsPng();
};

void TestHistoryPlotView::oneLinePerSlaveBrokenAtGaps() {
    PlotBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.writeLog());
    Form_VERLAUF* window = bench.open();
    QVERIFY(window);
    QChart* chart = window->chart();

    // A readable log shows no note.
    QVERIFY(!note(window)->isVisible());
    // The legend shows its entries once it has laid itself out.
    QTRY_COMPARE(legendEntries(chart), (QStringList{QStringLiteral("Keller"), kAttic}));
    const QList<QLineSeries*> cellar = linesNamed(chart, QStringLiteral("Keller"));
    const QList<QLineSeries*> attic = linesNamed(chart, kAttic);
    // Every series belongs to one of the two sensors.
    QCOMPARE(chart->series().size(), cellar.size() + attic.size());
    QCOMPARE(cellar.size(), 1);
    QCOMPARE(cellar[0]->count(), kCycles);
    // The unanswered cycle breaks the attic's line in two pieces of one colour.
    QCOMPARE(attic.size(), 2);
    // Cycles 0 to 3 give the first piece 4 points; cycles 5 to 9 give the second 10 - 4 - 1 = 5.
    QCOMPARE(attic[0]->count(), kUnansweredCycle);
    QCOMPARE(attic[1]->count(), kCycles - kUnansweredCycle - 1);
    QCOMPARE(attic[0]->color(), attic[1]->color());
    QVERIFY(attic[0]->color() != cellar[0]->color());
    // The second piece starts at cycle 5, so at 30.0 + 5 = 35.0.
    QCOMPARE(attic[1]->at(0).y(), 30.0 + kUnansweredCycle + 1);

    // "Alles" at first: the axes hold every value.
    QCOMPARE(window->findChild<QComboBox*>()->currentText(), QStringLiteral("Alles"));
    // "Alles" spans exactly the first to the last reading, 9 minutes.
    QCOMPARE(shownMs(chart), (kCycles - 1) * kMinute);
    auto* celsius = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    // The degree axis must cover 12.5 up to the attic's highest reading, 39.0.
    QVERIFY(celsius->min() <= 12.5 && celsius->max() >= 30.0 + kCycles - 1);
    QCOMPARE(celsius->titleText(), QStringLiteral("°C"));
}

void TestHistoryPlotView::otherQuantitiesOnAxesOfTheirUnits() {
    PlotBench bench;
    QVERIFY(bench.valid());
    // No comment is saved here, so every line is named by its ROM id, with a quantity's name
    // appended for values other than temperature.
    const QString monitor = QStringLiteral("C000000000012326");
    const QString counter = QStringLiteral("D00000000001C01D");
    {
        HistoryLog log(bench.logPath());
        QVERIFY(log.open());
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const qint64 time = bench.start + cycle * kMinute;
            Reading humid = HistoryLogFile::checked(time, monitor, 21.0);
            // The monitor logs a temperature and a humidity in %RH.
            humid.values = {{"humidity", "%RH", 40.0 + cycle}};
            Reading counted = HistoryLogFile::checked(time, counter, 0);
            // The counter logs no temperature, only a count with an empty unit.
            counted.celsius.reset();
            counted.values = {{"counter.A", "", 1000.0 + 10 * cycle}};
            QVERIFY(
                log.appendCycle({HistoryLogFile::checked(time, kCellar, 12.5), humid, counted}));
        }
    }
    Form_VERLAUF* window = bench.open();
    QVERIFY(window);
    QChart* chart = window->chart();

    // The monitor's temperature line carries its bare id, and its humidity line the id plus "
    // humidity".
    QTRY_COMPARE(legendEntries(chart),
                 (QStringList{kCellar, monitor, monitor + " humidity", counter + " counter.A"}));
    // Degrees on the left, each other unit on an axis of its own on the right.
    const auto axisOf = [](QLineSeries* series) {
        for (QAbstractAxis* axis : series->attachedAxes()) {
            if (axis->orientation() == Qt::Vertical)
                return qobject_cast<QValueAxis*>(axis);
        }
        return static_cast<QValueAxis*>(nullptr);
    };
    QValueAxis* celsius = axisOf(linesNamed(chart, kCellar).value(0));
    QValueAxis* humidity = axisOf(linesNamed(chart, monitor + " humidity").value(0));
    QValueAxis* count = axisOf(linesNamed(chart, counter + " counter.A").value(0));
    QVERIFY(celsius && humidity && count);
    // The monitor's temperature shares the degree axis with the cellar.
    QCOMPARE(axisOf(linesNamed(chart, monitor).value(0)), celsius);
    QCOMPARE(celsius->titleText(), QStringLiteral("°C"));
    QCOMPARE(humidity->titleText(), QStringLiteral("%RH"));
    // An empty unit gets the axis title "Anzahl".
    QCOMPARE(count->titleText(), QStringLiteral("Anzahl"));
    // One axis for degrees, one for %RH and one for the count.
    QCOMPARE(chart->axes(Qt::Vertical).size(), 3);
    QVERIFY(humidity->alignment() == Qt::AlignRight && count->alignment() == Qt::AlignRight);
    QVERIFY(humidity->min() <= 40.0 && humidity->max() >= 49.0);
    QVERIFY(count->min() <= 1000.0 && count->max() >= 1090.0);
    // Degrees stay below 40, so the humidity values did not widen the degree axis.
    QVERIFY(celsius->min() <= 12.5 && celsius->max() >= 21.0 && celsius->max() < 40.0);
    QCOMPARE(linesNamed(chart, counter + " counter.A").value(0)->count(), kCycles);
}

// An every-family bus: nine thermometers, a DS2438's temperature, VDD, VAD and humidity, a
// DS2423's two counters. At the window's first size each name is there to read.
void TestHistoryPlotView::fifteenLinesHaveTheirNamesWholeInTheLegend() {
    PlotBench bench;
    QVERIFY(bench.valid());
    const QString monitor = QStringLiteral("C000000000012326");
    const QString counter = QStringLiteral("D00000000001C01D");
    {
        HistoryLog log(bench.logPath());
        QVERIFY(log.open());
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const qint64 time = bench.start + cycle * kMinute;
            QList<Reading> readings;
            // Nine thermometers whose ids differ only in the two leading digits, 01 to 09, with
            // readings from 20.0 upward.
            for (int sensor = 0; sensor < 9; ++sensor)
                readings.append(HistoryLogFile::checked(
                    time, QStringLiteral("%1000000000001228").arg(sensor + 1, 2, 10, QChar(u'0')),
                    20.0 + sensor));
            Reading humid = HistoryLogFile::checked(time, monitor, 21.0);
            humid.values = {{"VDD", "V", 5.0}, {"VAD", "V", 2.4}, {"humidity", "%RH", 45.0}};
            Reading counted = HistoryLogFile::checked(time, counter, 0);
            counted.celsius.reset();
            // counter.B stays 0 through all cycles.
            counted.values = {{"counter.A", "", 1000.0 + cycle}, {"counter.B", "", 0.0}};
            QVERIFY(log.appendCycle(readings + QList<Reading>{humid, counted}));
        }
    }
    Form_VERLAUF* window = bench.open();
    QVERIFY(window);
    QChart* chart = window->chart();
    // Nine thermometers, four DS2438 lines and two counters make 15.
    QTRY_COMPARE(legendEntries(chart).size(), 15);

    QStringList names = legendEntries(chart);
    names.sort();
    // counter.B, a constant line, still gets its own entry.
    QVERIFY(names.contains(counter + QStringLiteral(" counter.B")));
    // This equals the sorted names only if each label is drawn unelided and wholly inside the
    // chart.
    QTRY_COMPARE(drawnLegendLabels(chart), names);
}

void TestHistoryPlotView::missingOrEmptyLogIsSaidInTheWindow_data() {
    QTest::addColumn<bool>("logExists");
    QTest::addColumn<QString>("says");

    QTest::newRow("no log file: none made") << false << "QUENTARIS.sqlite gibt es nicht";
    QTest::newRow("empty log") << true << "Der Verlauf ist leer";
}

void TestHistoryPlotView::missingOrEmptyLogIsSaidInTheWindow() {
    QFETCH(bool, logExists);
    QFETCH(QString, says);
    PlotBench bench;
    QVERIFY(bench.valid());
    if (logExists)
        QVERIFY(HistoryLog(bench.logPath()).open());

    // The window opens even without readings and says why in its note.
    Form_VERLAUF* window = bench.open();

    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(note(window)->isVisible());
    QVERIFY2(note(window)->text().contains(says), qPrintable(note(window)->text()));
    QVERIFY(window->chart()->series().isEmpty());
    // Opening the window must not create a missing log.
    QCOMPARE(QFile::exists(bench.logPath()), logExists);
    // Zooming and panning over nothing changes nothing.
    QTest::keyClick(chartView(window), Qt::Key_Plus);
    QTest::keyClick(chartView(window), Qt::Key_Left);
    QVERIFY(window->chart()->series().isEmpty());
}

void TestHistoryPlotView::rangeChooserShowsTheChosenSpan() {
    PlotBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.writeLog());
    Form_VERLAUF* window = bench.open();
    QVERIFY(window);
    // The first QComboBox of the window is taken as the range chooser.
    auto* ranges = window->findChild<QComboBox*>();
    QStringList captions;
    for (int i = 0; i < ranges->count(); ++i)
        captions.append(ranges->itemText(i));
    // The window starts on "Alles", the last item.
    QCOMPARE(captions, (QStringList{"Letzte Stunde", "Letzter Tag", "Letzte Woche", "Alles"}));

    // Up through the list as a keyboard user does; each choice reads its span.
    const QList<qint64> spans{7 * 24 * 60 * kMinute, 24 * 60 * kMinute, 60 * kMinute};
    // Each Key_Up moves one item up: week, then day, then hour, with spans of 7 days, 1 day and 60
    // minutes.
    for (qint64 span : spans) {
        QTest::keyClick(ranges, Qt::Key_Up);
        QCOMPARE(shownMs(window->chart()), span);
        // In every range the cellar keeps one unbroken line.
        QCOMPARE(linesNamed(window->chart(), QStringLiteral("Keller")).size(), 1);
    }
    QCOMPARE(ranges->currentText(), QStringLiteral("Letzte Stunde"));
    // The hour up to now holds every cycle: the first one ended 40 minutes ago.
    QCOMPARE(linesNamed(window->chart(), QStringLiteral("Keller"))[0]->count(), kCycles);
}

void TestHistoryPlotView::zoomAndPanByKeysWheelAndDrag_data() {
    QTest::addColumn<QString>("gesture");
    // For "+", 0.5 means the span halves.
    QTest::addColumn<double>("shownRatio"); // span shown after over before
    // For "+", 0.25 means the start moved later by a quarter of the old span, so a zoom about the
    // middle keeps the centre in place.
    QTest::addColumn<double>("startMoved"); // its start moved, by the span before

    QTest::newRow("+ zooms in about the middle") << "+" << 0.5 << 0.25;
    QTest::newRow("- zooms out about the middle") << "-" << 2.0 << -0.5;
    QTest::newRow("right arrow pans later") << "right" << 1.0 << 0.25;
    QTest::newRow("left arrow pans earlier") << "left" << 1.0 << -0.25;
    QTest::newRow("wheel up at the left edge zooms in, keeps the start")
        << "wheel-left" << 0.5 << 0.0;
    QTest::newRow("dragging a quarter to the right shows earlier times")
        << "drag-right" << 1.0 << -0.25;
}

void TestHistoryPlotView::zoomAndPanByKeysWheelAndDrag() {
    QFETCH(QString, gesture);
    QFETCH(double, shownRatio);
    QFETCH(double, startMoved);
    PlotBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.writeLog());
    Form_VERLAUF* window = bench.open();
    QVERIFY(window);
    // Home selects the first item, so the span is a fixed hour rather than the nine minutes of
    // "Alles".
    QTest::keyClick(window->findChild<QComboBox*>(), Qt::Key_Home); // "Letzte Stunde"
    QChart* chart = window->chart();
    QChartView* view = chartView(window);
    const double before = static_cast<double>(shownMs(chart));
    const QDateTime startBefore = timeAxis(chart)->min();
    const QRectF area = chart->plotArea();
    // Left edge of the plot area at mid-height, in view coordinates, where the wheel acts.
    const QPoint left = view->mapFromScene(QPointF(area.left(), area.center().y()));

    if (gesture == u"+")
        QTest::keyClick(view, Qt::Key_Plus);
    else if (gesture == u"-")
        QTest::keyClick(view, Qt::Key_Minus);
    else if (gesture == u"right")
        QTest::keyClick(view, Qt::Key_Right);
    else if (gesture == u"left")
        QTest::keyClick(view, Qt::Key_Left);
    else if (gesture == u"wheel-left") {
        // An angle delta of 120 upward is one wheel step.
        QWheelEvent wheel(left, view->mapToGlobal(left), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    } else if (gesture == u"drag-right") {
        const QPoint from = view->mapFromScene(area.center());
        // A quarter of the plot width, so the view should move back by a quarter of its span.
        const QPoint to = from + QPoint(qRound(area.width() / 4), 0);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view->viewport(), to);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    }

    QCOMPARE(static_cast<double>(shownMs(chart)) / before, shownRatio);
    // Within the pixel the pointer stands on.
    const double moved = static_cast<double>(startBefore.msecsTo(timeAxis(chart)->min()));
    // 2 / width is two pixels of the plot as a fraction of the span; with a plot 400 pixels wide,
    // the start may be off by 0.005 of the span.
    QVERIFY2(std::abs(moved / before - startMoved) < 2.0 / area.width(),
             qPrintable(QString::number(moved / before)));
    // Read anew: the cellar's points are the cycles in view.
    const QList<QLineSeries*> cellar = linesNamed(chart, QStringLiteral("Keller"));
    QVERIFY(!cellar.isEmpty());
    for (QLineSeries* piece : cellar) {
        for (const QPointF& point : piece->points()) {
            // A point outside the shown range would mean the lines were not rebuilt for the new
            // range.
            QVERIFY(point.x() >= static_cast<double>(timeAxis(chart)->min().toMSecsSinceEpoch()));
            QVERIFY(point.x() <= static_cast<double>(timeAxis(chart)->max().toMSecsSinceEpoch()));
        }
    }
}

void TestHistoryPlotView::followsTheRunningSeries() {
    // A plain bench with no log written, so the plot has nothing to show until the series logs a
    // cycle.
    HistoryViewsBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.listSlaves());
    bench.trigger("MENUE_VERLAUF_ANZEIGEN");
    Form_VERLAUF* window = bench.view.historyView();
    QVERIFY(window);
    QVERIFY(window->chart()->series().isEmpty());

    // The window is already open when the series starts, so the plot must pick up the new cycle by
    // itself.
    QVERIFY(bench.view.series().start(bench.shortestInterval()));

    // The first cycle is on the plot: one line per sensor, named by its ROM id.
    QTRY_VERIFY(!window->chart()->series().isEmpty());
    // Six lines are expected from the bench's slaves.
    QTRY_COMPARE(legendEntries(window->chart()).size(), 6);
    // Table rows 0 to 6: an id ending in "01" gets no line, and every other id gets exactly one.
    for (int row = 0; row < 7; ++row) {
        const QString romId = bench.sim.table().SLAVE_ROM[row];
        const bool sensor = !romId.endsWith(QStringLiteral("01"));
        QCOMPARE(linesNamed(window->chart(), romId).size(), sensor ? 1 : 0);
    }
    // Once there are readings, the note is hidden.
    QVERIFY(!note(window)->isVisible());
}

void TestHistoryPlotView::savesThePlotAsPng() {
    PlotBench bench;
    QVERIFY(bench.valid());
    QVERIFY(bench.writeLog());
    Form_VERLAUF* window = bench.open();
    QVERIFY(window);
    const QString path = bench.folder.path() + QStringLiteral("/Bild.png");
    QString offered;
    // Reads the suggested file name, then saves into the test folder instead.
    whenShown<QFileDialog>(window, [&offered, path](QFileDialog* dialog) {
        offered = dialog->selectedFiles().value(0);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // Save, as a person presses it
    });

    clickCaptioned(window, QStringLiteral("Bild speichern..."));

    QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("QUENTARIS-Verlauf.png"));
    QCOMPARE(bench.sim.messages.texts, QStringList());
    QImage saved;
    QVERIFY(saved.load(path, "PNG"));
    // The saved image has the size of the chart view's grab.
    QCOMPARE(saved.size(), chartView(window)->grab().size());
}

QTEST_MAIN(TestHistoryPlotView)
#include "tst_history_plot_view.moc"
