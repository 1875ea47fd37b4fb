#pragma once

#include <QObject>

class QDialog;
class QLabel;
class QListWidget;
class QMainWindow;

namespace quentaris {

class MeasuringSeries;

// What a running series tells, shown without ever waiting for the user: the latest notice with
// its time in a status line under the main window's list, and every notice in a window of its
// own ("Meldungen der Messreihe") that opens, modeless and without taking the focus, when trouble
// begins, and collects what follows until the user closes it with OK.
class SeriesNoticeView final : public QObject {
    Q_OBJECT
public:
    // Adds the status line to `window`, which grows by its height, and owns the notice window.
    SeriesNoticeView(QMainWindow& window, MeasuringSeries& series);

private:
    void tell(const QString& text, bool opens);

    QLabel* statusLine_;
    QDialog* notices_;
    QListWidget* lines_;
};

} // namespace quentaris
