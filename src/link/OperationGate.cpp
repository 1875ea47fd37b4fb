#include "link/OperationGate.h"

namespace quentaris {

bool OperationGate::run(const std::function<void()>& operation) {
    if (busy_)
        return false;
    busy_ = true;
    Q_EMIT busyChanged(true);
    // Released even when the operation throws, so that the controls come back.
    struct Release {
        OperationGate& gate;
        ~Release() {
            gate.busy_ = false;
            Q_EMIT gate.busyChanged(false);
        }
    } release{*this};
    operation();
    return true;
}

} // namespace quentaris
