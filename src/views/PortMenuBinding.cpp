#include "views/PortMenuBinding.h"

#include "link/PortMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace quentaris {

PortMenuBinding::PortMenuBinding(QWidget& form, PortMenu& menu)
    : QObject(&form), form_(form), menu_(menu),
      comMenu_(form.findChild<QMenu*>(QStringLiteral("MENUE_COMPORT"))),
      dtr_(action(QStringLiteral("MENUE_DTR"))), rts_(action(QStringLiteral("MENUE_RTS"))) {
    if (!comMenu_)
        qFatal("the main view has no menu MENUE_COMPORT");
    // A checkable entry flips its own mark when clicked; every click is followed by a mirror,
    // so that the marks show the port menu's state and nothing else.
    const auto bind = [this](QAction* entry, auto&& click) {
        connect(entry, &QAction::triggered, this, [this, click] {
            click();
            mirror();
        });
    };
    for (int index = 0; index < PortMenu::kEntryCount; ++index) {
        QAction* entry = action(QStringLiteral("MENUE_COM_%1").arg(index));
        entry->setCheckable(true);
        entries_.append(entry);
        bind(entry, [this, index] { menu_.MENUE_COM_Click(index); });
    }
    bind(action(QStringLiteral("MENUE_COMPORT_SUCHE")),
         [this] { menu_.MENUE_COMPORT_SUCHE_Click(); });
    bind(action(QStringLiteral("MENUE_SUCHE_INTERFACE")),
         [this] { menu_.MENUE_SUCHE_INTERFACE_Click(); });
    bind(action(QStringLiteral("MENUE_OPEN")), [this] { menu_.MENUE_OPEN_Click(); });
    bind(action(QStringLiteral("MENUE_CLOSE")), [this] { menu_.MENUE_CLOSE_Click(); });
    for (QAction* mark : {dtr_, rts_}) {
        mark->setCheckable(true);
        bind(mark, [] {});
    }
    connect(&menu_, &PortMenu::changed, this, &PortMenuBinding::mirror);
    mirror();
}

QAction* PortMenuBinding::action(const QString& name) const {
    auto* found = form_.findChild<QAction*>(name);
    if (!found)
        qFatal("the main view has no menu entry %s", qPrintable(name));
    return found;
}

void PortMenuBinding::mirror() {
    comMenu_->menuAction()->setEnabled(menu_.menuEnabled());
    for (int index = 0; index < PortMenu::kEntryCount; ++index) {
        entries_[index]->setChecked(menu_.entries()[index].checked);
        entries_[index]->setEnabled(menu_.entries()[index].enabled);
    }
    dtr_->setChecked(menu_.dtrChecked());
    rts_->setChecked(menu_.rtsChecked());
}

} // namespace quentaris
