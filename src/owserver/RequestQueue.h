#pragma once

#include "history/OutageMessages.h"
#include "link/Clock.h"
#include "owserver/MessageCodec.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace quentaris {
struct Station;
class MessageSink;
} // namespace quentaris

namespace quentaris::owserver {

class BusNamespace;

// Where the clients' requests wait for the bus. What the namespace knows is answered at once;
// the rest waits for the gate and is answered in one operation of it with everything else that
// waits then, so that every client, the window's buttons and a measuring series take turns on
// the bus. Temperatures wanted while a conversion is needed, and those asked for while it runs,
// share one conversion of every sensor. Of an outage of the bus `messages` is told once, after
// the turn that met it.
class RequestQueue : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(const Reply&)>;

    RequestQueue(Station& station, BusNamespace& space, MessageSink& messages,
                 QObject* parent = nullptr);

    // Answers the request through `answer`, at once or when the bus's turn comes; not at all
    // once `asker` is gone.
    void submit(const Request& request, QObject* asker, Answer answer);
    qsizetype waiting() const { return waiting_.size(); }

private:
    struct Waiting {
        Request request;
        Clock::Duration arrival;
        QPointer<QObject> asker;
        Answer answer;
    };

    // Runs the waiting requests; an operation of the gate.
    void serve();
    void tellTroubles();

    Station& station_;
    BusNamespace& space_;
    MessageSink& messages_;
    // What the turn running now has to tell once it is over.
    QStringList troubles_;
    OutageMessages outage_;
    QList<Waiting> waiting_;
    // A turn is queued at the gate and has not begun.
    bool turnAsked_ = false;
};

} // namespace quentaris::owserver
