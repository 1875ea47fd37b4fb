#include "history/OutageMessages.h"

namespace quentaris {

void OutageMessages::showMessage(const QString& text) {
    toldThisCycle_ = true;
    if (inOutage_)
        return;
    inOutage_ = true;
    tell_(text);
}

bool OutageMessages::cycleEnded() {
    if (toldThisCycle_ || !inOutage_)
        return false;
    inOutage_ = false;
    return true;
}

} // namespace quentaris
