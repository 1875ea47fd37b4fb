#include "views/Form_VERLAUF.h"

#include "link/MessageSink.h"
#include "registry/FileReplace.h"
#include "ui_Form_VERLAUF.h"

#include <QBuffer>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <array>

namespace quentaris {

namespace {

// A slave keeps its colour across every segment of its line; colours repeat after ten slaves.
constexpr std::array<QRgb, 10> kLineColours{0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                            0x8c564b, 0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf};

QList<QPointF> chartPoints(const PlotSegment& segment) {
    QList<QPointF> points;
    points.reserve(segment.size());
    for (const PlotPoint& point : segment)
        points.append(QPointF(static_cast<qreal>(point.timeMs), point.celsius));
    return points;
}

} // namespace

Form_VERLAUF::Form_VERLAUF(QString logPath, HistoryPlot::NameOf nameOf, MessageSink& messages,
                           QString folder, HistoryPlot::UtcClock utcNow)
    : ui_(std::make_unique<Ui::Form_VERLAUF>()),
      plot_(std::move(logPath), std::move(nameOf), std::move(utcNow)), messages_(messages),
      folder_(std::move(folder)), timeAxis_(new QDateTimeAxis), celsiusAxis_(new QValueAxis) {
    ui_->setupUi(this);
    for (PlotRange range : kPlotRanges)
        ui_->Combo_ZEITRAUM->addItem(plotRangeCaption(range), static_cast<int>(range));
    // The whole log at first: a series just started shows its first values at once.
    ui_->Combo_ZEITRAUM->setCurrentIndex(
        ui_->Combo_ZEITRAUM->findData(static_cast<int>(PlotRange::All)));

    QChart* chart = ui_->Chart_VERLAUF->chart();
    // One entry a line down the right side: a bus of every family has a dozen lines and more,
    // whose names a single row below the plot would cut to their first digits. A name still too
    // long there shows whole under the pointer.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);
    timeAxis_->setTitleText(QStringLiteral("Zeit (Ortszeit)"));
    celsiusAxis_->setTitleText(QStringLiteral("°C"));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(celsiusAxis_, Qt::AlignLeft);

    widthChanged_.setSingleShot(true);
    widthChanged_.setInterval(0);
    connect(&widthChanged_, &QTimer::timeout, this, &Form_VERLAUF::fitToPlotWidth);
    connect(chart, &QChart::plotAreaChanged, &widthChanged_, qOverload<>(&QTimer::start));
    connect(ui_->Combo_ZEITRAUM, &QComboBox::activated, this, &Form_VERLAUF::Combo_ZEITRAUM_Click);
    connect(ui_->Command_BILD_SPEICHERN, &QPushButton::clicked, this,
            &Form_VERLAUF::Command_BILD_SPEICHERN_Click);
    connect(ui_->Chart_VERLAUF, &PlotChartView::zoomRequested, this, &Form_VERLAUF::zoom);
    connect(ui_->Chart_VERLAUF, &PlotChartView::panRequested, this, &Form_VERLAUF::pan);
}

Form_VERLAUF::~Form_VERLAUF() = default;

QChart* Form_VERLAUF::chart() const {
    return ui_->Chart_VERLAUF->chart();
}

void Form_VERLAUF::Combo_ZEITRAUM_Click() {
    plot_.choose(static_cast<PlotRange>(ui_->Combo_ZEITRAUM->currentData().toInt()));
    showPlot();
}

void Form_VERLAUF::refresh() {
    plot_.refresh();
    showPlot();
}

void Form_VERLAUF::zoom(double factor, double anchor) {
    plot_.zoom(factor, anchor);
    showPlot();
}

void Form_VERLAUF::pan(double fraction) {
    plot_.pan(fraction);
    showPlot();
}

void Form_VERLAUF::fitToPlotWidth() {
    const bool read = plot_.setPlotWidth(ui_->Chart_VERLAUF->plotWidth());
    if (!laidOut_) {
        laidOut_ = true;
        Combo_ZEITRAUM_Click();
    } else if (read) {
        showPlot();
    }
}

void Form_VERLAUF::showPlot() {
    QChart* chart = ui_->Chart_VERLAUF->chart();
    chart->removeAllSeries();
    // The axes take the new span before the lines come, so no line is laid out on the old one.
    if (const std::optional<TimeSpan> span = plot_.span()) {
        timeAxis_->setFormat(timeAxisFormat(span->lengthMs()));
        timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(span->fromMs),
                            QDateTime::fromMSecsSinceEpoch(span->toMs));
    }
    const auto [lowest, highest] = celsiusAxisRange(plot_.celsiusSpan());
    celsiusAxis_->setRange(lowest, highest);
    celsiusAxis_->applyNiceNumbers();
    const QStringList units = plot_.valueUnits();
    for (auto axis = valueAxes_.begin(); axis != valueAxes_.end();) {
        if (units.contains(axis.key())) {
            ++axis;
            continue;
        }
        chart->removeAxis(axis.value());
        delete axis.value();
        axis = valueAxes_.erase(axis);
    }
    for (const QString& unit : units) {
        QValueAxis*& axis = valueAxes_[unit];
        if (!axis) {
            axis = new QValueAxis;
            axis->setTitleText(unit.isEmpty() ? QStringLiteral("Anzahl") : unit);
            chart->addAxis(axis, Qt::AlignRight);
        }
        const auto [low, high] = valueAxisRange(plot_.valueSpan(unit));
        axis->setRange(low, high);
        axis->applyNiceNumbers();
    }
    const QList<SlaveLine>& lines = plot_.lines();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const SlaveLine& line = lines[index];
        QPen pen{QColor(kLineColours[static_cast<size_t>(index) % kLineColours.size()])};
        pen.setWidthF(1.5);
        // A slave whose buckets in view all failed keeps its legend entry with an empty line.
        const QList<PlotSegment> segments =
            line.segments.isEmpty() ? QList<PlotSegment>{{}} : line.segments;
        for (qsizetype part = 0; part < segments.size(); ++part) {
            auto* series = new QLineSeries;
            series->setName(line.name);
            series->setPen(pen);
            series->replace(chartPoints(segments[part]));
            chart->addSeries(series);
            series->attachAxis(timeAxis_);
            series->attachAxis(line.quantity.isEmpty() ? celsiusAxis_ : valueAxes_[line.unit]);
            // One legend entry per slave, not per piece of its line.
            if (part > 0) {
                for (QLegendMarker* marker : chart->legend()->markers(series))
                    marker->setVisible(false);
            }
        }
    }
    ui_->Label_HINWEIS->setText(plot_.note());
    ui_->Label_HINWEIS->setVisible(!plot_.note().isEmpty());
}

void Form_VERLAUF::Command_BILD_SPEICHERN_Click() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Bild speichern"), folder_ + QStringLiteral("/QUENTARIS-Verlauf.png"),
        QStringLiteral("PNG-Bilder (*.png)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ui_->Chart_VERLAUF->grab().save(&buffer, "PNG") || !replaceFile(path, bytes))
        messages_.showMessage(QStringLiteral("Bild nicht gespeichert: %1").arg(path));
}

} // namespace quentaris
