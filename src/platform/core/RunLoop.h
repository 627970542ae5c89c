#pragma once
#include <functional>
#include <limits>
#include <memory>

namespace core {

class RunLoop;

// A one-shot or repeating timer on the main run loop. Held by the run loop while valid;
// the owner keeps a shared_ptr only to invalidate it or ask whether it still runs.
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
    Timer(double interval, bool repeats, Callback cb) : _interval(interval), _repeats(repeats), _cb(std::move(cb)) {}
    double _interval;
    bool _repeats;
    Callback _cb;
    double _fireDate = 0;
    bool _valid = true;
    uint64_t _seq = 0;
};

// The main thread's run loop. Everything on the main thread runs from it: timers, delayed
// calls, main-queue blocks, animation steps and (in the window host) input.
//
// Time comes from core::clock(). With a ManualClock, runFor() advances the clock and fires
// everything due in time order, so minutes of application time pass in milliseconds.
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
    // allowed (seconds); it may return earlier (e.g. on input).
    using IdleHook = std::function<void(double maxWait)>;
    void setIdleHook(IdleHook hook);

    // Number of timers and queued blocks waiting (tests).
    size_t pendingCount() const;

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
