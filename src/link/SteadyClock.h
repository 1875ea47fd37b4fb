#pragma once

#include "link/Clock.h"

namespace quentaris {

// Real elapsed time; waits process events until a precise timer or wake() ends them.
class SteadyClock final : public Clock {
public:
    Duration now() const override;
    void waitUntil(Duration deadline) override;
    void wake() override;

private:
    // The innermost wait's flag that wake() sets.
    bool* innermostWoken_ = nullptr;
};

} // namespace quentaris
