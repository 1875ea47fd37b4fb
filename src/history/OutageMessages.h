#pragma once

#include "link/MessageSink.h"

namespace quentaris {

// The messages of a measuring series: of an outage that lasts many cycles the user is told the
// first message only. The outage ends with the first cycle that had nothing to tell, which found
// the bus ready again; the next message is of a new outage and is told.
class OutageMessages final : public MessageSink {
public:
    explicit OutageMessages(MessageSink& user) : user_(user) {}

    void showMessage(const QString& text) override;

    void cycleBegins() { toldThisCycle_ = false; }
    void cycleEnded();

private:
    MessageSink& user_;
    bool inOutage_ = false;
    bool toldThisCycle_ = false;
};

} // namespace quentaris
