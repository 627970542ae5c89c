#include "net/RequestLimits.h"

#include "core/Clock.h"

#include <chrono>
#include <mutex>

namespace net {

namespace {

struct ClockSlot {
    std::mutex mutex;
    std::shared_ptr<core::Clock> clock;
};
ClockSlot& clockSlot() {
    static ClockSlot slot;
    return slot;
}

} // namespace

RequestLimitClock RequestLimitClock::current() {
    RequestLimitClock clock;
    ClockSlot& slot = clockSlot();
    std::lock_guard lock(slot.mutex);
    clock._clock = slot.clock;
    return clock;
}

double RequestLimitClock::now() const {
    if (_clock) return _clock->timeIntervalSince1970();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool RequestLimitClock::isManual() const {
    return _clock && _clock->isManual();
}

void setRequestLimitClock(std::shared_ptr<core::Clock> clock) {
    ClockSlot& slot = clockSlot();
    std::lock_guard lock(slot.mutex);
    slot.clock = std::move(clock);
}

} // namespace net
