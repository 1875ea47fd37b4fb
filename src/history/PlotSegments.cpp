#include "history/PlotSegments.h"

namespace quentaris {

QList<PlotSegment> plotSegments(const QList<PlotBucket>& buckets) {
    QList<PlotSegment> segments;
    PlotSegment running;
    for (const PlotBucket& bucket : buckets) {
        if (!bucket.minimum) {
            if (!running.isEmpty())
                segments.append(std::exchange(running, {}));
            continue;
        }
        running.append({bucket.timeMs, *bucket.minimum});
        if (bucket.maximum && *bucket.maximum != *bucket.minimum)
            running.append({bucket.timeMs, *bucket.maximum});
    }
    if (!running.isEmpty())
        segments.append(running);
    return segments;
}

} // namespace quentaris
