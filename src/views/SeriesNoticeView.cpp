#include "views/SeriesNoticeView.h"

#include "history/MeasuringSeries.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace quentaris {

SeriesNoticeView::SeriesNoticeView(QMainWindow& window, MeasuringSeries& series)
    : QObject(&window), statusLine_(new QLabel), notices_(new QDialog(&window)),
      lines_(new QListWidget) {
    statusLine_->setObjectName(QStringLiteral("seriesStatus"));
    statusLine_->setAccessibleName(QStringLiteral("Messreihe"));
    statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QStatusBar* bar = window.statusBar();
    bar->setSizeGripEnabled(false);
    bar->addWidget(statusLine_, 1);
    // The list keeps its room: the window grows by the status line.
    const int height = bar->sizeHint().height();
    window.setMinimumHeight(window.minimumHeight() + height);
    window.resize(window.width(), window.height() + height);

    notices_->setObjectName(QStringLiteral("seriesNotices"));
    notices_->setWindowTitle(QStringLiteral("QUENTARIS"));
    notices_->setModal(false);
    notices_->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* caption = new QLabel(QStringLiteral("Meldungen der Messreihe (sie misst weiter):"));
    caption->setBuddy(lines_);
    lines_->setAccessibleName(QStringLiteral("Meldungen der Messreihe"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(notices_);
    layout->addWidget(caption);
    layout->addWidget(lines_);
    layout->addWidget(buttons);
    notices_->resize(520, 220);
    // Closing it (OK, the window's own close) is having read them.
    connect(buttons, &QDialogButtonBox::accepted, notices_, &QDialog::accept);
    connect(notices_, &QDialog::finished, lines_, &QListWidget::clear);

    connect(&series, &MeasuringSeries::troubleBegan, this,
            [this](const QString& text) { tell(text, true); });
    connect(&series, &MeasuringSeries::troubleEnded, this,
            [this](const QString& text) { tell(text, false); });
}

void SeriesNoticeView::tell(const QString& text, bool opens) {
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
        QStringLiteral("  ") + text;
    statusLine_->setText(QStringLiteral("Messreihe: ") + line);
    // An end is news only to someone who saw its beginning.
    if (!opens && !notices_->isVisible())
        return;
    lines_->addItem(line);
    lines_->scrollToBottom();
    notices_->show();
}

} // namespace quentaris
