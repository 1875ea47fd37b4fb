#pragma once

#include "link/Clock.h"

class QEventLoop;

namespace quentaris {

// Real elapsed time; waits run a nested event loop ended by a precise timer or by wake().
class SteadyClock final : public Clock {
public:
    Duration now() const override;
    void waitUntil(Duration deadline) override;
    void wake() override;

private:
    QEventLoop* innermost_ = nullptr;
};

} // namespace quentaris
