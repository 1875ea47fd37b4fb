#pragma once

#include "history/LogQueries.h"

#include <QList>

namespace quentaris {

struct PlotPoint {
    qint64 timeMs = 0;
    double celsius = 0.0;

    bool operator==(const PlotPoint&) const = default;
};

// The points one unbroken line joins.
using PlotSegment = QList<PlotPoint>;

// A slave's buckets as the lines a chart draws: each run of buckets with a value is one segment,
// and a bucket without one (only failed readings) ends the run, so the chart shows a gap there.
// A bucket gives its minimum and then its maximum at its time, so that a spike inside a bucket
// stays visible however far the plot is zoomed out; one point when the two are equal.
QList<PlotSegment> plotSegments(const QList<PlotBucket>& buckets);

} // namespace quentaris
