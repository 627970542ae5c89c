#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace core {

class RunLoop;
namespace detail {
struct RunLoopState;
}

// A one-shot or repeating timer on the main run loop. Held by the run loop while valid;
// the owner keeps a shared_ptr only to invalidate it or ask whether it still runs.
// Invalidating drops the callback (and what it captured). A repeating timer that falls
// behind (e.g. its callback turned the loop for longer than its interval) skips the
// missed ticks and stays on its original grid.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    void invalidate();
    bool isValid() const { return _valid; }
    bool repeats() const { return _repeats; }
    double interval() const { return _interval; }
    // Clock time (seconds since 1970) of the next firing.
    double fireDate() const { return _fireDate; }
    // Fires now (outside the schedule); a one-shot timer is then invalid.
    void fire();

private:
    friend class RunLoop;
    friend struct detail::RunLoopState;
    Timer(double interval, bool repeats, Callback cb)
        : _interval(interval)
        , _repeats(repeats)
        , _cb(std::move(cb)) {}
    double _interval;
    bool _repeats;
    // Guarded by the run loop's lock; moved out while the callback runs.
    Callback _cb;
    bool _firing = false;
    uint64_t _seq = 0;
    // Written under the run loop's lock, read from any thread.
    std::atomic<double> _fireDate{0};
    std::atomic<bool> _valid{true};
    std::weak_ptr<detail::RunLoopState> _loop;
};

// The main thread's run loop. Everything on the main thread runs from it: timers, delayed
// calls, main-queue blocks, animation steps and (in the window host) input.
//
// Time comes from core::clock(). With a ManualClock, runFor() advances the clock and fires
// everything due in time order, so minutes of application time pass in milliseconds.
//
// Order: queued blocks run first-in first-out; timers fire by fire date, timers due at the
// same moment in the order they were (re)scheduled. At each moment the loop runs the queued
// blocks and every due timer, and whatever those queue for that moment, before time moves
// on. Scheduling timers and queueing blocks is safe from any thread; turning the loop is
// for its own thread.
//
// Manual clock: time moves only to the next timer's fire date (and to the end of a
// runFor()). When nothing is scheduled before the limit, runFor() and a runUntil() with a
// finite timeout jump to their end; a runUntil() without a timeout instead waits (in real
// time) for blocks queued from other threads, so a test can wait for a worker's answer.
class RunLoop {
public:
    // The main run loop; the thread that first calls main() is the main thread.
    static RunLoop& main();
    static bool isMainThread();

    // Schedules a timer; with fireImmediately a repeating timer also ticks once right now
    // (synchronously, before this returns).
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Timer::Callback cb,
                                         bool fireImmediately = false);
    // A delayed call on the main thread; the returned timer can cancel it.
    std::shared_ptr<Timer> after(double seconds, std::function<void()> fn);
    // Queues fn on the main thread (safe from any thread). Runs in FIFO order.
    void async(std::function<void()> fn);

    // Runs due work for `seconds` of clock time (manual clock: advances it step by step to
    // each due item; system clock: waits). Nested calls from inside a callback are allowed.
    void runFor(double seconds);
    // Turns the loop until pred() is true or `timeout` seconds of clock time have passed.
    // Returns pred()'s last answer.
    bool runUntil(const std::function<bool()>& pred,
                  double timeout = std::numeric_limits<double>::infinity());
    // Runs what is due now (queued blocks, due timers) without waiting or advancing time.
    void runPending();
    // Runs until stop() (the application's main loop).
    void run();
    void stop();

    // Hook for the window host: called when the loop would sleep, with the longest wait
    // allowed (seconds, infinity when nothing is scheduled); it may return earlier (e.g. on
    // input). Blocks queued from other threads do not interrupt it, so it should wait in
    // short slices. An empty hook restores sleeping on the loop's own wake-up.
    using IdleHook = std::function<void(double maxWait)>;
    void setIdleHook(IdleHook hook);

    // Number of timers and queued blocks waiting (tests).
    size_t pendingCount() const;

    // Manual clock: time moves on only once worker threads are quiet. A worker that stays
    // busy (waiting for the main thread, say) holds the clock for at most `seconds` of wall
    // time; then `exceeded` is told how long the loop waited, and time moves on. Test
    // processes turn that into a failure. Default: 2 s, nobody told.
    using SettleExceeded = std::function<void(double waited)>;
    void setManualSettleLimit(double seconds, SettleExceeded exceeded);

    struct Impl;
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

private:
    friend class Timer;
    std::unique_ptr<Impl> _impl;
};

} // namespace core
