#pragma once

#include "registry/SlaveListRenderer.h"

namespace quentaris {

// A rendering of the slave table that goes nowhere: for callers without a list, who read the
// table once the procedure is done (the command line, benchmarks).
class UnshownListRenderer final : public SlaveListRenderer {
public:
    void Command_REFRESH_Click() override {}
};

} // namespace quentaris
