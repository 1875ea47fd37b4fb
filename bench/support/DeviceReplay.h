#pragma once

#include "sim/BusInterface.h"

#include <optional>

namespace quentaris::bench {

// The device model's own time: feeds `frames` to `device` (fresh, with the same slaves as the
// one that took them, so that it answers them with the same bytes) and returns the seconds that
// took; nullopt when a frame went unanswered.
std::optional<double> replaySeconds(const QList<sim::Frame>& frames, sim::BusInterface& device);

} // namespace quentaris::bench
