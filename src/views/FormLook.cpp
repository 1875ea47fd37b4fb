#include "views/FormLook.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace quentaris {

namespace {

// Room the design leaves between the lowest or rightmost control and the window's edge.
constexpr int kMargin = 4;

class MenuBarToolTips final : public QObject {
public:
    explicit MenuBarToolTips(QMenuBar* bar) : QObject(bar), bar_(bar) {
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != bar_ || event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QAction* entry = bar_->actionAt(help->pos());
        const QString tip = !entry          ? QString()
                            : entry->menu() ? entry->menu()->toolTip()
                                            : entry->toolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, bar_, bar_->actionGeometry(entry));
        return true;
    }

private:
    QMenuBar* bar_;
};

} // namespace

QFont captionFont(double points, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont fixedPitchFont(double points, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void fitControlsToCaptions(QWidget* client) {
    QRect all;
    for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const QSize needed = button->sizeHint();
            if (button->width() < needed.width())
                button->resize(needed.width(), button->height());
        }
        all |= control->geometry();
    }
    client->setMinimumSize(client->minimumSize().expandedTo(
        QSize(all.right() + 1 + kMargin, all.bottom() + 1 + kMargin)));
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void showMenuBarToolTips(QMenuBar* bar) {
    new MenuBarToolTips(bar);
}

} // namespace quentaris
