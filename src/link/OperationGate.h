#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>

namespace quentaris {

// The one place that lets a bus operation run: one at a time. Waits inside an operation let
// other handlers run; an operation started from one of them would break into the running one on
// the bus, so every bus operation starts here, in one of two ways:
//
// - run(): now or not at all, for callers that have nobody to wait for (the command line).
// - runInTurn(): now when the gate is free, else after the running operation and every one
//   asked for before it, in the order asked (a click during a measuring cycle). Nothing asked
//   for this way is dropped, except when whoever asked is gone or the program ends (close()).
// - post(): like runInTurn(), but never inside the caller, even when the gate is free. For
//   requests that arrive in a handler of an object that may go while the operation waits (a
//   network client's socket, the broker's notifier): the waits run the event loop, which carries
//   out the deleteLater() of such an object, and the handler would then return into freed memory.
//
// All of it runs on one thread, the one whose event loop starts the waiting operations.
class OperationGate : public QObject {
    Q_OBJECT
public:
    using Operation = std::function<void()>;

    using QObject::QObject;

    // An operation runs, or operations wait for their turn; between two operations that follow
    // each other the gate stays busy.
    bool busy() const { return running_ || !waiting_.empty(); }
    // Operations waiting for their turn.
    qsizetype waitingCount() const { return qsizetype(waiting_.size()); }

    // Runs the operation unless the gate is busy or closed; false when it was refused.
    bool run(const Operation& operation);

    // Runs the operation now when the gate is free (true), else queues it (false). A queued
    // operation starts from the event loop, once the operation before it has returned and its
    // caller has gone back to the loop: whoever ran that one has finished with its result. It is
    // dropped unrun when `context` (a window, a client connection; may be null) is destroyed
    // before its turn. After close() nothing runs and nothing is queued (false).
    bool runInTurn(QObject* context, Operation operation);

    // Queues the operation behind those waiting; it starts from the event loop, as a queued one
    // of runInTurn() does. False after close(), when nothing is queued.
    bool post(QObject* context, Operation operation);

    // The program ends: every queued operation is dropped unrun (it would only meet a port that
    // is closing), and run() and runInTurn() run nothing from now on. The running operation, if
    // any, finishes. Destroying the gate drops the queued operations as well.
    void close();
    bool closed() const { return closed_; }

Q_SIGNALS:
    // busy() changed.
    void busyChanged(bool busy);

private:
    struct Queued {
        QPointer<QObject> context;
        bool hasContext;
        Operation operation;
    };

    void execute(const Operation& operation);
    // Has the event loop start the next queued operation, once.
    void postStart();
    // Starts the first queued operation whose context is still there.
    void startNext();
    void tellBusy();

    std::deque<Queued> waiting_;
    bool running_ = false;
    bool startPosted_ = false;
    bool closed_ = false;
    bool toldBusy_ = false;
};

} // namespace quentaris
