#include "history/OutageMessages.h"

namespace quentaris {

void OutageMessages::showMessage(const QString& text) {
    toldThisCycle_ = true;
    if (inOutage_)
        return;
    inOutage_ = true;
    user_.showMessage(text);
}

void OutageMessages::cycleEnded() {
    if (!toldThisCycle_)
        inOutage_ = false;
}

} // namespace quentaris
