#include "views/FormLook.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

namespace quentaris {

namespace {

// Room the design leaves between the lowest or rightmost control and the window's edge.
constexpr int kMargin = 4;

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

} // namespace quentaris
