#pragma once

#include "link/MessageSink.h"

#include <functional>

namespace quentaris {

// The messages of a measuring series: of an outage that lasts many cycles the user is told the
// first message only. The outage ends with the first cycle that had nothing to tell, which found
// the bus ready again; the next message is of a new outage and is told. Telling never waits for
// the user: `tell` hands the text on and returns.
class OutageMessages final : public MessageSink {
public:
    using Tell = std::function<void(const QString& text)>;

    explicit OutageMessages(Tell tell) : tell_(std::move(tell)) {}

    void showMessage(const QString& text) override;

    void cycleBegins() { toldThisCycle_ = false; }
    // True when this cycle ended an outage.
    bool cycleEnded();

private:
    Tell tell_;
    bool inOutage_ = false;
    bool toldThisCycle_ = false;
};

} // namespace quentaris
