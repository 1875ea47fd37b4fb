#pragma once

#include <QList>

class QObject;
class QWidget;

namespace quentaris {

class OperationGate;

// Greys the controls that start bus operations while the gate runs one, from now on and for as
// long as `context` lives.
void greyWhileBusy(OperationGate& gate, QObject* context, const QList<QWidget*>& controls);

} // namespace quentaris
