#pragma once

#include <QFont>
#include <QString>

class QMenuBar;
class QWidget;

namespace quentaris {

// The forms keep the fixed positions of their design (15 twips per pixel); fonts the platform
// lacks map to its default UI font or its fixed-pitch font at the design's size and weight.
QFont captionFont(double points, bool bold);
QFont fixedPitchFont(double points, bool bold);

// Widens every button and check box of `client` that is narrower than its caption needs, and
// grows `client`'s minimum size so that every control lies fully inside it.
void fitControlsToCaptions(QWidget* client);

// Moves a top-level window to the centre of its screen.
void centreOnScreen(QWidget* window);

// A control built in code, found by tests through its object name and by assistive tools through
// its accessible name.
template <typename T> T* named(T* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(QLatin1String(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// Lets `bar` show the tooltip of the entry under the mouse; for a menu title that is its menu's
// tooltip. QMenuBar itself shows none.
void showMenuBarToolTips(QMenuBar* bar);

} // namespace quentaris
