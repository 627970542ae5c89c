/*
 * Works out how long a request may stay idle and which clock measures it. The environment's cap is
 * read once and lowers longer time-outs, while the clock is a shared pointer guarded by a mutex.
 */
#include "net/RequestLimits.h"

#include "core/Clock.h"
#include "core/SecondsSetting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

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

std::optional<double> readRequestTimeout(const char* value) {
    return core::secondsSetting("net", kRequestTimeoutVariable, value, "requests keep their own time-outs");
}

std::optional<double> requestTimeoutCap() {
    // Read once: the setting is the process's, and a bad one is said once.
    static const std::optional<double> cap = readRequestTimeout(std::getenv(kRequestTimeoutVariable));
    return cap;
}

double requestIdleTimeout(double seconds) {
    // With a cap of 2, a request asking for 60 gets 2 and one asking for 0.5 keeps 0.5.
    const std::optional<double> cap = requestTimeoutCap();
    return cap ? std::min(seconds, *cap) : seconds;
}

RequestLimitClock RequestLimitClock::current() {
    RequestLimitClock clock;
    ClockSlot& slot = clockSlot();
    std::lock_guard lock(slot.mutex);
    // Sharing ownership keeps this clock alive after a later setRequestLimitClock().
    clock._clock = slot.clock;
    return clock;
}

// The two sources count from different starts, so only differences between readings of one object
// mean anything.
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
