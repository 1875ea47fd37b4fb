#include "sim/VirtualClock.h"

#include <QCoreApplication>
#include <algorithm>

namespace quentaris::sim {

void VirtualClock::waitUntil(Duration deadline) {
    woken_ = false;
    QCoreApplication::processEvents();
    if (woken_)
        return;
    while (!scheduled_.empty() && scheduled_.begin()->first <= deadline) {
        auto due = scheduled_.extract(scheduled_.begin());
        now_ = std::max(now_, due.key());
        due.mapped()();
        QCoreApplication::processEvents();
        if (woken_)
            return;
    }
    now_ = std::max(now_, deadline);
}

void VirtualClock::schedule(Duration at, std::function<void()> callback) {
    scheduled_.emplace(at, std::move(callback));
}

} // namespace quentaris::sim
