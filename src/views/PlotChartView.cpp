#include "views/PlotChartView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace quentaris {

PlotChartView::PlotChartView(QWidget* parent) : QChartView(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::NoDrag);
}

int PlotChartView::plotWidth() const {
    const double width = chart() ? chart()->plotArea().width() : 0.0;
    return width > 0.0 ? static_cast<int>(width) : viewport()->width();
}

double PlotChartView::anchorAt(double x) const {
    const QRectF area = chart()->plotArea();
    if (area.width() <= 0.0)
        return 0.5;
    return (mapToScene(QPoint(static_cast<int>(x), 0)).x() - area.left()) / area.width();
}

void PlotChartView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    Q_EMIT zoomRequested(std::pow(kZoomStep, steps), anchorAt(event->position().x()));
    event->accept();
}

void PlotChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    dragX_ = event->position().x();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PlotChartView::mouseMoveEvent(QMouseEvent* event) {
    const double width = chart()->plotArea().width();
    if (!dragX_ || width <= 0.0) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    // The plot follows the pointer: dragging to the right shows earlier times.
    const double moved = event->position().x() - *dragX_;
    dragX_ = event->position().x();
    if (moved != 0.0)
        Q_EMIT panRequested(-moved / width);
    event->accept();
}

void PlotChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragX_) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    dragX_.reset();
    unsetCursor();
    event->accept();
}

void PlotChartView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Q_EMIT zoomRequested(kZoomStep, 0.5);
        break;
    case Qt::Key_Minus:
        Q_EMIT zoomRequested(1.0 / kZoomStep, 0.5);
        break;
    case Qt::Key_Left:
        Q_EMIT panRequested(-kKeyPanStep);
        break;
    case Qt::Key_Right:
        Q_EMIT panRequested(kKeyPanStep);
        break;
    default:
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace quentaris
