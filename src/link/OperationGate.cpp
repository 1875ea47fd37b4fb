#include "link/OperationGate.h"

namespace quentaris {

bool OperationGate::run(const Operation& operation) {
    if (busy() || closed_)
        return false;
    execute(operation);
    return true;
}

bool OperationGate::runInTurn(QObject* context, Operation operation) {
    if (run(operation))
        return true;
    if (closed_)
        return false;
    waiting_.push_back(Queued{context, context != nullptr, std::move(operation)});
    tellBusy();
    return false;
}

bool OperationGate::post(QObject* context, Operation operation) {
    if (closed_)
        return false;
    waiting_.push_back(Queued{context, context != nullptr, std::move(operation)});
    tellBusy();
    if (!running_)
        postStart();
    return true;
}

void OperationGate::close() {
    closed_ = true;
    waiting_.clear();
    tellBusy();
}

void OperationGate::execute(const Operation& operation) {
    running_ = true;
    tellBusy();
    // Released even when the operation throws, so that the next one and the controls come.
    struct Release {
        OperationGate& gate;
        ~Release() {
            gate.running_ = false;
            if (gate.waiting_.empty()) {
                gate.tellBusy();
            } else {
                // Not from here: the caller of this operation has not seen its end yet.
                gate.postStart();
            }
        }
    } release{*this};
    operation();
}

void OperationGate::postStart() {
    if (startPosted_)
        return;
    startPosted_ = true;
    QMetaObject::invokeMethod(this, &OperationGate::startNext, Qt::QueuedConnection);
}

void OperationGate::startNext() {
    startPosted_ = false;
    while (!running_ && !waiting_.empty()) {
        Queued next = std::move(waiting_.front());
        waiting_.pop_front();
        if (!next.hasContext || next.context) {
            execute(next.operation);
            return;
        }
    }
    tellBusy();
}

void OperationGate::tellBusy() {
    if (busy() == toldBusy_)
        return;
    toldBusy_ = busy();
    Q_EMIT busyChanged(toldBusy_);
}

} // namespace quentaris
