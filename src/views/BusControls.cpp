#include "views/BusControls.h"

#include "link/OperationGate.h"

#include <QWidget>

namespace quentaris {

void greyWhileBusy(OperationGate& gate, QObject* context, const QList<QWidget*>& controls) {
    const auto setEnabled = [controls](bool busy) {
        for (QWidget* control : controls)
            control->setEnabled(!busy);
    };
    QObject::connect(&gate, &OperationGate::busyChanged, context, setEnabled);
    setEnabled(gate.busy());
}

} // namespace quentaris
