#pragma once

#include "RecordingListRenderer.h"
#include "RecordingMessages.h"
#include "history/MeasuringCycle.h"
#include "registry/Station.h"

namespace quentaris::bench {

// One measuring cycle; true when it gave a checked reading of each of `sensors` sensors and had
// nothing to tell.
inline bool cycleReadEverySensor(Station& station, testing::RecordingMessages& messages,
                                 int sensors) {
    testing::RecordingListRenderer list(station.table);
    const std::optional<QList<Reading>> readings = runMeasuringCycle(station, list, messages, 0);
    if (!readings || readings->size() != sensors || !messages.texts.isEmpty())
        return false;
    for (const Reading& reading : *readings) {
        if (reading.verdict != ReadingOutcome::Checked)
            return false;
    }
    return true;
}

} // namespace quentaris::bench
