#pragma once

#include <QObject>
#include <functional>

namespace quentaris {

// One bus operation at a time. Waits inside an operation let other handlers run; an operation
// started from one of them would break into the running one on the bus, so every view starts
// its bus operations through this gate and greys its bus controls while it is busy.
class OperationGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool busy() const { return busy_; }

    // Runs the operation unless another one is running; false when it was refused.
    bool run(const std::function<void()>& operation);

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    bool busy_ = false;
};

} // namespace quentaris
