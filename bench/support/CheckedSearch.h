#pragma once

#include "RecordingListRenderer.h"
#include "RecordingMessages.h"
#include "RecordingSearchDisplay.h"
#include "registry/Station.h"
#include "rom/RomSearch.h"

namespace quentaris::bench {

// One full ROM search; true when it found `slaves` slaves and had nothing to tell.
inline bool searchFindsEverySlave(Station& station, const testing::RecordingMessages& messages,
                                  int slaves) {
    testing::RecordingSearchDisplay display;
    testing::RecordingListRenderer renderer(station.table);
    SEARCH_ROM(station, display, renderer, false);
    return station.table.SLAVE_COUNT == slaves && messages.texts.isEmpty();
}

} // namespace quentaris::bench
