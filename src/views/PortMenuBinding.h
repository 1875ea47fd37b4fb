#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace quentaris {

class PortMenu;

// Binds the main view's "COM" menu to the port menu: each entry's click to its action, and the
// check marks and enabled states to the port menu's state. The entries are found under `form`
// by object name: the menu MENUE_COMPORT, the actions MENUE_COMPORT_SUCHE,
// MENUE_SUCHE_INTERFACE, MENUE_COM_0 .. MENUE_COM_14, MENUE_OPEN, MENUE_CLOSE, MENUE_DTR and
// MENUE_RTS. The binding lives as a child of `form`.
class PortMenuBinding final : public QObject {
    Q_OBJECT
public:
    PortMenuBinding(QWidget& form, PortMenu& menu);

private:
    QAction* action(const QString& name) const;
    void mirror();

    QWidget& form_;
    PortMenu& menu_;
    QMenu* comMenu_;
    QList<QAction*> entries_;
    QAction* dtr_;
    QAction* rts_;
};

} // namespace quentaris
