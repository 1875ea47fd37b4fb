#include "owserver/RequestQueue.h"

#include "owserver/BusNamespace.h"
#include "owserver/BusWork.h"
#include "owserver/Protocol.h"
#include "registry/Station.h"

#include <algorithm>
#include <utility>

namespace quentaris::owserver {

RequestQueue::RequestQueue(Station& station, BusNamespace& space, MessageSink& messages,
                           QObject* parent)
    : QObject(parent), station_(station), space_(space), messages_(messages),
      outage_([this](const QString& text) { troubles_.append(text); }) {}

void RequestQueue::submit(const Request& request, QObject* asker, Answer answer) {
    const Clock::Duration arrival = space_.now();
    if (const std::optional<Reply> known = space_.answerFromMemory(request, arrival)) {
        answer(*known);
        return;
    }
    waiting_.append({request, arrival, asker, std::move(answer)});
    // One turn in the gate's queue serves everything waiting when it comes. Never run from here:
    // this is the client socket's handler, and the turn's waits may delete that socket.
    if (!turnAsked_)
        turnAsked_ = station_.gate.post(this, [this] { serve(); });
}

void RequestQueue::serve() {
    turnAsked_ = false;
    // Clients that went away while they waited cost the bus nothing, not even a conversion.
    waiting_.removeIf([](const Waiting& each) { return !each.asker; });
    // An earlier turn took them all while this one waited, or none is left to answer.
    if (waiting_.isEmpty())
        return;
    outage_.cycleBegins();
    BusWork bus(station_.link, outage_);
    const auto wantsConversion = [this](const Waiting& each) {
        return space_.needsConversion(each.request, each.arrival);
    };
    // Requests that come during the conversion's wait join the turn and share it.
    if (std::any_of(waiting_.cbegin(), waiting_.cend(), wantsConversion))
        space_.convertEverySensor(bus);
    const QList<Waiting> turn = std::exchange(waiting_, {});
    for (const Waiting& each : turn) {
        // A client that went away during this turn costs the bus nothing more.
        if (!each.asker)
            continue;
        const Reply reply = station_.link.ending()
                                ? Reply::failed(status::kBusError)
                                : space_.answerOnBus(each.request, each.arrival, bus);
        if (each.asker)
            each.answer(reply);
    }
    outage_.cycleEnded();
    // Told from the event loop once this operation is over, so that a message box cannot hold
    // up the bus.
    if (!troubles_.isEmpty())
        QMetaObject::invokeMethod(this, &RequestQueue::tellTroubles, Qt::QueuedConnection);
}

void RequestQueue::tellTroubles() {
    for (const QString& text : std::exchange(troubles_, {}))
        messages_.showMessage(text);
}

} // namespace quentaris::owserver
