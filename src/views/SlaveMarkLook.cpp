#include "views/SlaveMarkLook.h"

#include <QColor>
#include <QListWidgetItem>

namespace quentaris {

namespace {

// Light enough that the list's text stays readable on it; a checked slave keeps the list's own.
QVariant backgroundOf(SlaveMark mark) {
    switch (mark) {
    case SlaveMark::Checked:
        return {};
    case SlaveMark::IdDamaged:
    case SlaveMark::ScratchpadDamaged:
    case SlaveMark::ImplausibleValue:
        return QColor(255, 190, 190);
    case SlaveMark::PowerOnValue:
        return QColor(255, 220, 150);
    case SlaveMark::NoAnswer:
        return QColor(210, 210, 210);
    case SlaveMark::SettingNotTaken:
        return QColor(200, 220, 255);
    }
    Q_UNREACHABLE();
}

} // namespace

void showSlaveMark(QListWidgetItem& item, SlaveMark mark, const QString& description) {
    item.setData(Qt::BackgroundRole, backgroundOf(mark));
    item.setData(Qt::ToolTipRole, description);
    item.setData(Qt::AccessibleDescriptionRole, description);
}

} // namespace quentaris
