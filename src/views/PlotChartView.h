#pragma once

#include <QChartView>
#include <optional>

namespace quentaris {

// A chart view that turns the mouse and keys into zoom and pan requests over its plot area and
// leaves what they mean to its owner: the wheel zooms about the pointer, dragging pans, "+" and
// "-" zoom about the middle, the arrow keys pan by a quarter.
class PlotChartView final : public QChartView {
    Q_OBJECT
public:
    explicit PlotChartView(QWidget* parent = nullptr);

    static constexpr double kZoomStep = 0.5;
    static constexpr double kKeyPanStep = 0.25;

    // The plot area's width in pixels, or the view's before the chart has laid itself out.
    int plotWidth() const;

Q_SIGNALS:
    // `factor` below 1 zooms in; `anchor` is where it stays, 0 the plot's left edge, 1 its right.
    void zoomRequested(double factor, double anchor);
    // By `fraction` of the span shown, later for a positive one.
    void panRequested(double fraction);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double anchorAt(double x) const;

    std::optional<double> dragX_;
};

} // namespace quentaris
