#include "core/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace core {

double SystemClock::timeIntervalSince1970() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Shared between copies, and read from worker threads (sensor timestamps, logging).
struct ManualClock::State {
    std::atomic<double> now;
};

ManualClock::ManualClock(double start1970)
    : _state(std::make_shared<State>()) {
    _state->now = start1970;
}

double ManualClock::timeIntervalSince1970() const {
    return _state->now.load(std::memory_order_acquire);
}

void ManualClock::set(double seconds1970) {
    _state->now.store(seconds1970, std::memory_order_release);
}

void ManualClock::advance(double seconds) {
    double cur = _state->now.load(std::memory_order_relaxed);
    while (!_state->now.compare_exchange_weak(cur, cur + seconds, std::memory_order_acq_rel)) {
    }
}

namespace {

// The process-wide clock. clock() hands out plain references, so a clock that has been
// replaced is kept alive until the process ends: a reference taken on another thread just
// before setClock() never dangles. Tests replace the clock a few hundred times at most.
struct ClockSlot {
    std::mutex mutex;
    std::shared_ptr<Clock> current;
    std::vector<std::shared_ptr<Clock>> retired;
    std::atomic<Clock*> fast{nullptr};

    ClockSlot()
        : current(std::make_shared<SystemClock>()) {
        fast = current.get();
    }
};

ClockSlot& slot() {
    // Never destroyed: worker threads may still read the clock while statics are torn down.
    static ClockSlot* s = new ClockSlot();
    return *s;
}

} // namespace

Clock& clock() {
    return *slot().fast.load(std::memory_order_acquire);
}

std::shared_ptr<Clock> sharedClock() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    return s.current;
}

void setClock(std::shared_ptr<Clock> clock) {
    if (!clock) clock = std::make_shared<SystemClock>();
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (clock == s.current) return;
    s.retired.push_back(std::move(s.current));
    s.current = std::move(clock);
    s.fast.store(s.current.get(), std::memory_order_release);
}

double now() {
    return clock().timeIntervalSince1970();
}

double absoluteTime() {
    return clock().absoluteTime();
}

} // namespace core
