#pragma once
// A request's time limits are measured in real time. A test that decides itself when a request
// has waited too long measures them on its manual clock while this lives, and moves that clock
// past the limit instead of waiting for it; the steady clock is back afterwards.
#include "core/Clock.h"
#include "net/RequestLimits.h"

#include <memory>

namespace testsupport {

class ManualRequestLimits {
public:
    explicit ManualRequestLimits(std::shared_ptr<core::ManualClock> clock) {
        net::setRequestLimitClock(std::move(clock));
    }
    ~ManualRequestLimits() { net::setRequestLimitClock(nullptr); }
    ManualRequestLimits(const ManualRequestLimits&) = delete;
    ManualRequestLimits& operator=(const ManualRequestLimits&) = delete;
};

} // namespace testsupport
