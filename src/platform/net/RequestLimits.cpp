#include "net/RequestLimits.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Shown.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

namespace net {

namespace {

// The longest part of a bad value a log line shows.
constexpr size_t kShownValueBytes = 32;

// Digits with at most one decimal point among them, above 0: what a person writes for seconds.
std::optional<double> parseSeconds(std::string_view text) {
    size_t digits = 0;
    size_t points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double seconds = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!(seconds > 0) || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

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
    if (!value) return std::nullopt;
    const std::string_view text(value);
    std::optional<double> cap = parseSeconds(text);
    if (!cap) {
        // Quoted as a message shows text from outside, a long value cut to its start and length.
        std::string shown = "\"";
        const size_t taken = core::appendShown(shown, text, kShownValueBytes);
        shown += "\"";
        if (taken < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
        core::logWarning("net",
                         "ignoring %@=%@: it is no number of seconds above 0 (such as 2 or 0.5); requests "
                         "keep their own time-outs",
                         std::string(kRequestTimeoutVariable), shown);
    }
    return cap;
}

double requestIdleTimeout(double seconds) {
    // Read once: the setting is the process's, and a bad one is said once.
    static const std::optional<double> cap = readRequestTimeout(std::getenv(kRequestTimeoutVariable));
    return cap ? std::min(seconds, *cap) : seconds;
}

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
