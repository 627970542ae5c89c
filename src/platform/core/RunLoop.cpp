#include "core/RunLoop.h"

#include "core/Clock.h"
#include "core/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace core {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A repeating timer never ticks faster than this; an interval of 0 would spin the loop.
constexpr double kMinRepeatInterval = 1e-4;
// Longest single sleep on the system clock; the loop re-checks afterwards.
constexpr double kMaxSleep = 3600.0;
// Longest wall-clock wait for background work before the manual clock moves on (default).
constexpr double kManualSettleWait = 2.0;

std::atomic<std::thread::id> gMainThread{};

ManualClock* manualClock(Clock& c) {
    return c.isManual() ? dynamic_cast<ManualClock*>(&c) : nullptr;
}

} // namespace

namespace detail {

// Everything a run loop shares with its timers; timers hold it weakly so that a timer that
// outlives its loop can still be invalidated harmlessly.
//
// Rule throughout: no user code runs and no user callback is destroyed while `mutex` is
// held. Callbacks may schedule, invalidate or turn the loop, and what they capture may do
// the same from its destructor.
struct RunLoopState {
    using Key = std::pair<double, uint64_t>; // fire date, scheduling sequence
    struct Block {
        uint64_t seq;
        std::function<void()> fn;
    };
    struct PassResult {
        bool ran = false;
        bool satisfied = false;
    };

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Block> queue;
    std::map<Key, std::shared_ptr<Timer>> timers;
    // One counter orders both blocks and timers; a pass runs only what existed when it began.
    uint64_t nextSeq = 1;
    // Set when something may have changed the next wake-up time (a timer added, stop()).
    bool wakeup = false;
    std::atomic<bool> stopRequested{false};
    RunLoop::IdleHook idleHook;
    double settleLimit = kManualSettleWait;
    RunLoop::SettleExceeded settleExceeded;

    void insertLocked(std::shared_ptr<Timer> t, double fireDate) {
        t->_seq = nextSeq++;
        t->_fireDate.store(fireDate);
        timers.emplace(Key{fireDate, t->_seq}, std::move(t));
        wakeup = true;
    }

    // Takes t off the schedule; the loop's reference is handed back so that the caller
    // releases it after unlocking.
    std::shared_ptr<Timer> eraseLocked(Timer& t) {
        auto it = timers.find(Key{t._fireDate.load(), t._seq});
        if (it == timers.end() || it->second.get() != &t) return nullptr;
        auto held = std::move(it->second);
        timers.erase(it);
        return held;
    }

    static double nextFireDate(const Timer& t, double now) {
        double last = t._fireDate.load();
        double next = last + t._interval;
        if (next <= now) {
            // Fell behind: skip the missed ticks, stay on the grid.
            next = last + (std::floor((now - last) / t._interval) + 1) * t._interval;
            if (next <= now) next = now + t._interval;
        }
        return next;
    }

    void invalidate(Timer& t) {
        std::shared_ptr<Timer> held;
        Timer::Callback cb;
        {
            std::lock_guard lock(mutex);
            if (!t._valid) return;
            t._valid = false;
            held = eraseLocked(t);
            // A firing timer's callback is out on the firing thread, which drops it.
            if (!t._firing) cb = std::move(t._cb);
        }
    }

    void fireByHand(Timer& t) {
        auto self = t.shared_from_this();
        Timer::Callback cb;
        {
            std::lock_guard lock(mutex);
            if (!t._valid || t._firing) return;
            t._firing = true;
            cb = std::move(t._cb);
        }
        if (cb) cb(t);
        std::shared_ptr<Timer> held;
        {
            std::lock_guard lock(mutex);
            t._firing = false;
            if (t._valid && t._repeats) {
                t._cb = std::move(cb);
            } else if (t._valid) {
                t._valid = false;
                held = eraseLocked(t);
            }
        }
    }

    // Runs the blocks queued and the timers due when the pass began, in order; stops early
    // once pred() holds (checked after every item).
    PassResult pass(const std::function<bool()>* pred) {
        PassResult r;
        uint64_t bound;
        {
            std::lock_guard lock(mutex);
            bound = nextSeq;
        }
        double t0 = clock().timeIntervalSince1970();
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(mutex);
                if (queue.empty() || queue.front().seq >= bound) break;
                fn = std::move(queue.front().fn);
                queue.pop_front();
            }
            if (fn) fn();
            r.ran = true;
            if (pred && (*pred)()) {
                r.satisfied = true;
                return r;
            }
        }
        for (;;) {
            std::shared_ptr<Timer> t;
            Timer::Callback cb;
            {
                std::lock_guard lock(mutex);
                auto it = timers.begin();
                while (it != timers.end() && it->first.first <= t0 && it->first.second >= bound)
                    ++it;
                if (it == timers.end() || it->first.first > t0) break;
                t = std::move(it->second);
                timers.erase(it);
                if (t->_firing) {
                    // Being fired by hand on another thread: this tick is skipped.
                    if (t->_repeats) insertLocked(t, nextFireDate(*t, t0));
                    continue;
                }
                t->_firing = true;
                cb = std::move(t->_cb);
            }
            // A one-shot timer stays valid while its callback runs and becomes invalid after.
            if (cb) cb(*t);
            {
                std::lock_guard lock(mutex);
                t->_firing = false;
                if (t->_valid && t->_repeats) {
                    t->_cb = std::move(cb);
                    insertLocked(t, nextFireDate(*t, clock().timeIntervalSince1970()));
                } else {
                    t->_valid = false;
                }
            }
            r.ran = true;
            if (pred && (*pred)()) {
                r.satisfied = true;
                return r;
            }
        }
        return r;
    }

    // Nothing ran in the last pass: move the manual clock on, or sleep until the next due
    // time, a queued block or a wake-up. Returns true when `limit` has been reached with
    // nothing left due.
    bool idle(double limit) {
        Clock& c = clock();
        ManualClock* manual = manualClock(c);
        std::unique_lock lock(mutex);
        if (!queue.empty()) return false;
        if (wakeup) {
            wakeup = false;
            return false;
        }
        double next = timers.empty() ? kInfinity : timers.begin()->first.first;
        double now = c.timeIntervalSince1970();
        if (next <= now) return false;
        auto woken = [this] { return wakeup || !queue.empty(); };
        if (manual) {
            // Time stands still until background work has settled: a worker may still be
            // about to queue a block for "now". A worker that stays busy (waiting for the
            // main thread, say) holds the clock for at most kManualSettleWait of wall time.
            double settle = settleLimit;
            auto exceeded = settleExceeded;
            lock.unlock();
            auto began = std::chrono::steady_clock::now();
            bool quiet = detail::WorkerPool::shared().waitUntilQuiet(settle, [this] {
                std::lock_guard g(mutex);
                return wakeup || !queue.empty();
            });
            lock.lock();
            if (!quiet && !wakeup && queue.empty() && exceeded) {
                lock.unlock();
                exceeded(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
                lock.lock();
            }
            if (!queue.empty()) return false;
            if (wakeup) {
                wakeup = false;
                return false;
            }
            if (std::isfinite(next) && next <= limit) {
                lock.unlock();
                manual->set(next);
                return false;
            }
            if (std::isfinite(limit)) {
                lock.unlock();
                if (now < limit) manual->set(limit);
                return true;
            }
            // Nothing scheduled and no limit: wait (in real time) for another thread.
            if (idleHook) {
                auto hook = idleHook;
                lock.unlock();
                hook(kInfinity);
                return false;
            }
            cv.wait(lock, woken);
            wakeup = false;
            return false;
        }
        if (now >= limit) return true;
        double wait = std::min(std::min(next, limit) - now, kMaxSleep);
        if (idleHook) {
            auto hook = idleHook;
            lock.unlock();
            hook(wait);
            return false;
        }
        cv.wait_for(lock, std::chrono::duration<double>(wait), woken);
        wakeup = false;
        return false;
    }

    // Turns until pred() holds or `limit` (clock time) is reached. Returns pred()'s answer.
    bool turn(double limit, const std::function<bool()>* pred) {
        for (;;) {
            if (pred && (*pred)()) return true;
            auto r = pass(pred);
            if (r.satisfied) return true;
            if (r.ran) {
                // On a real clock a steady stream of work must not hold the loop past its end;
                // on the manual clock everything due at the last moment still runs.
                if (!clock().isManual() && clock().timeIntervalSince1970() >= limit) break;
                continue;
            }
            if (idle(limit)) break;
        }
        return pred && (*pred)();
    }
};

} // namespace detail

struct RunLoop::Impl {
    std::shared_ptr<detail::RunLoopState> state = std::make_shared<detail::RunLoopState>();
};

// ---- Timer ----

void Timer::invalidate() {
    if (auto st = _loop.lock()) st->invalidate(*this);
}

void Timer::fire() {
    if (auto st = _loop.lock()) st->fireByHand(*this);
}

// ---- RunLoop ----

RunLoop::RunLoop()
    : _impl(std::make_unique<Impl>()) {}

RunLoop::~RunLoop() {
    auto& st = *_impl->state;
    std::map<detail::RunLoopState::Key, std::shared_ptr<Timer>> timers;
    std::deque<detail::RunLoopState::Block> queue;
    std::vector<Timer::Callback> callbacks;
    IdleHook hook;
    {
        std::lock_guard lock(st.mutex);
        timers.swap(st.timers);
        queue.swap(st.queue);
        hook.swap(st.idleHook);
        for (auto& [key, t] : timers) {
            t->_valid = false;
            callbacks.push_back(std::move(t->_cb));
        }
    }
}

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads may queue blocks while the process exits.
    static RunLoop* loop = [] {
        auto* l = new RunLoop();
        gMainThread.store(std::this_thread::get_id());
        return l;
    }();
    return *loop;
}

bool RunLoop::isMainThread() {
    return gMainThread.load() == std::this_thread::get_id();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, Timer::Callback cb,
                                              bool fireImmediately) {
    if (!(interval >= 0)) interval = 0;
    if (repeats && interval < kMinRepeatInterval) interval = kMinRepeatInterval;
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(cb)));
    t->_loop = _impl->state;
    auto& st = *_impl->state;
    {
        std::lock_guard lock(st.mutex);
        st.insertLocked(t, clock().timeIntervalSince1970() + interval);
        st.cv.notify_one();
    }
    if (fireImmediately) t->fire();
    return t;
}

std::shared_ptr<Timer> RunLoop::after(double seconds, std::function<void()> fn) {
    return scheduleTimer(seconds, false, [fn = std::move(fn)](Timer&) {
        if (fn) fn();
    });
}

void RunLoop::async(std::function<void()> fn) {
    auto& st = *_impl->state;
    std::lock_guard lock(st.mutex);
    st.queue.push_back({st.nextSeq++, std::move(fn)});
    st.cv.notify_one();
}

void RunLoop::runFor(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    _impl->state->turn(clock().timeIntervalSince1970() + seconds, nullptr);
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double timeout) {
    if (!(timeout > 0)) timeout = 0;
    double limit = std::isinf(timeout) ? kInfinity : clock().timeIntervalSince1970() + timeout;
    return _impl->state->turn(limit, &pred);
}

void RunLoop::runPending() {
    while (_impl->state->pass(nullptr).ran) {
    }
}

void RunLoop::run() {
    auto& st = *_impl->state;
    std::function<bool()> stopped = [&st] { return st.stopRequested.load(); };
    st.turn(kInfinity, &stopped);
    st.stopRequested = false;
}

void RunLoop::stop() {
    auto& st = *_impl->state;
    std::lock_guard lock(st.mutex);
    st.stopRequested = true;
    st.wakeup = true;
    st.cv.notify_one();
}

void RunLoop::setIdleHook(IdleHook hook) {
    auto& st = *_impl->state;
    {
        std::lock_guard lock(st.mutex);
        st.idleHook.swap(hook);
    }
}

void RunLoop::setManualSettleLimit(double seconds, SettleExceeded exceeded) {
    auto& st = *_impl->state;
    {
        std::lock_guard lock(st.mutex);
        st.settleLimit = seconds > 0 ? seconds : kManualSettleWait;
        st.settleExceeded.swap(exceeded);
    }
}

size_t RunLoop::pendingCount() const {
    auto& st = *_impl->state;
    std::lock_guard lock(st.mutex);
    return st.timers.size() + st.queue.size();
}

} // namespace core
