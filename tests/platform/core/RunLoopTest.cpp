/*
 * Exercises the run loop's timers, queued blocks, nested turning, stop requests and idle hook,
 * mostly on a manual clock where waiting takes no real time. Many tests hand record() callbacks to
 * the loop, turn it with runFor() or runUntil(), then compare the logged names and times as one
 * list, so order and timing are checked together. The RunLoopSystemClock tests run RunLoop::main()
 * on the real clock and check bounds instead of exact times. Timers still pending and idle hooks
 * still set at the end of a test are withdrawn there, so that they cannot disturb the next one.
 */
#include "support/ManualClockFixture.h"

#include "core/DispatchQueue.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using core::RunLoop;
using core::Timer;

namespace {

// What fired, and when (seconds since the test began).
struct EventLog {
    std::vector<std::pair<std::string, double>> events;
    void add(const std::string& what, double at) { events.emplace_back(what, at); }
};

} // namespace

class RunLoopTest : public ManualClockTest {
protected:
    // A fresh fixture object is built for each test, so the log starts empty each time.
    EventLog log;
    // Reads elapsed() when the returned callback runs, not when it is made. The callback holds the
    // fixture's this pointer, so it must not fire after the test has ended.
    std::function<void()> record(std::string what) {
        return [this, what] { log.add(what, elapsed()); };
    }
};

TEST_F(RunLoopTest, TimersFireInTimeOrderThenRunForEndsAtItsEnd) {
    loop().after(3, record("c"));
    loop().after(1, record("a"));
    loop().after(2, record("b1"));
    loop().after(2, record("b2")); // same moment: scheduling order
    loop().after(5, record("at-end"));
    // Lies half a second past the end of runFor(5). The handle is kept to check that the timer is
    // still waiting and its date unchanged.
    auto late = loop().after(5.5, record("late"));

    loop().runFor(5);

    using E = std::vector<std::pair<std::string, double>>;
    // The end of runFor() is inclusive: the timer at 5 fires, the one at 5.5 does not.
    EXPECT_EQ(log.events, (E{{"a", 1}, {"b1", 2}, {"b2", 2}, {"c", 3}, {"at-end", 5}}));
    EXPECT_EQ(elapsed(), 5);
    EXPECT_TRUE(late->isValid());
    EXPECT_EQ(late->fireDate(), start + 5.5);
    late->invalidate();
}

TEST_F(RunLoopTest, RunForWithNothingScheduledStillMovesTheClock) {
    // With no timer to jump to, the clock goes straight to the end of the period; a period of 0
    // leaves it where it is.
    loop().runFor(2.5);
    EXPECT_EQ(elapsed(), 2.5);
    loop().runFor(0);
    EXPECT_EQ(elapsed(), 2.5);
}

TEST_F(RunLoopTest, RepeatingTimerWithImmediateFirstTick) {
    std::vector<double> ticks;
    // The last argument asks for a tick during the call itself, at 0. Later ticks count from the
    // time of scheduling, so the 3.5 s below bring 1, 2 and 3 and leave the next date at 4.
    auto timer = loop().scheduleTimer(
        1, true, [&](Timer&) { ticks.push_back(elapsed()); }, true);
    // The first tick happened before scheduleTimer returned.
    EXPECT_EQ(ticks, std::vector<double>{0});

    loop().runFor(3.5);
    EXPECT_EQ(ticks, (std::vector<double>{0, 1, 2, 3}));
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), start + 4);

    timer->invalidate();
    // Long enough for ticks at 4, 5 and 6 if the timer were still running.
    loop().runFor(3);
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, OneShotTimerIsValidWhileFiringAndDropsItsCallbackAfter) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weakToken = token;
    bool validInside = false;
    // The token is moved into the callback, which then holds the only strong reference. weakToken
    // can therefore expire only when the timer lets go of its callback, even though the timer
    // handle itself is still held.
    auto timer = loop().scheduleTimer(
        1, false, [&validInside, token = std::move(token)](Timer& t) { validInside = t.isValid(); });
    loop().runFor(1);
    EXPECT_TRUE(validInside);
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(weakToken.expired()) << "the fired timer still holds what its callback captured";
}

TEST_F(RunLoopTest, InvalidateFromInsideCallbacks) {
    int ticks = 0;
    // Declared ahead of the timer that cancels it, because that callback captures it by reference
    // and runs only after it has been assigned.
    std::shared_ptr<Timer> victim;
    // Repeating timer that stops itself on its third tick.
    auto self = loop().scheduleTimer(1, true, [&](Timer& t) {
        if (++ticks == 3) t.invalidate();
    });
    // A timer due at the same moment as another, cancelled by the earlier one's callback.
    loop().after(2, [&] { victim->invalidate(); });
    // Must be scheduled after its canceller: at equal dates the earlier scheduled timer goes
    // first, and in the other order "victim" would be logged before the cancellation.
    victim = loop().after(2, record("victim"));
    // Invalidating a one-shot timer inside its own callback is harmless.
    auto selfOneShot = loop().scheduleTimer(1.5, false, [&](Timer& t) { t.invalidate(); });

    // Ten seconds would give ten ticks if stopping on the third one had no effect.
    loop().runFor(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(self->isValid());
    EXPECT_FALSE(victim->isValid());
    EXPECT_FALSE(selfOneShot->isValid());
    EXPECT_TRUE(log.events.empty());
}

TEST_F(RunLoopTest, FireByHandLeavesTheScheduleOfARepeatingTimer) {
    int ticks = 0;
    auto repeating = loop().scheduleTimer(2, true, [&](Timer&) { ++ticks; });
    auto oneShot = loop().after(2, record("one-shot"));
    // Runs the callback at once, at 0, but keeps the date at 2. The turn to 2 below therefore adds
    // a second tick.
    repeating->fire();
    // A one-shot timer is used up by this call, so nothing more is logged when its original date
    // of 2 arrives.
    oneShot->fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_EQ(log.events.size(), 1u);

    loop().runFor(2);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(log.events.size(), 1u);
    repeating->invalidate();
}

TEST_F(RunLoopTest, BlocksQueuedAtAMomentRunBeforeTimeMovesOn) {
    loop().after(1, [&] {
        record("timer")();
        loop().async(record("block"));
        // A zero delay on the main queue lands on this same loop, so it still runs at 1, after the
        // block queued just before it.
        core::DispatchQueue::main()->after(0, record("after-0"));
    });
    loop().after(1.5, record("later"));
    loop().async(record("first"));

    loop().runFor(2);
    using E = std::vector<std::pair<std::string, double>>;
    // "first" was queued last but runs at 0, since a queued block waits for no date. Both pieces
    // of work added by the timer at 1 come before the clock moves to 1.5.
    EXPECT_EQ(log.events, (E{{"first", 0}, {"timer", 1}, {"block", 1}, {"after-0", 1}, {"later", 1.5}}));
}

TEST_F(RunLoopTest, NestedTurningFromInsideCallbacks) {
    bool flag = false;
    std::shared_ptr<Timer> ticker;
    loop().after(1, [&] {
        record("outer-begin")();
        // Turns the loop from inside a timer callback. The timers at 2 and 3 fire within this
        // call, and it returns at 3, as soon as the flag is set.
        bool done = loop().runUntil([&] { return flag; });
        record(done ? "outer-end" : "outer-gave-up")();
        // Turning inside a block, too.
        loop().async([&] {
            record("block-begin")();
            // The block begins at 3 and this turn ends at 3.5, so the timer at 3.25 fires between
            // "block-begin" and "block-end".
            loop().runFor(0.5);
            record("block-end")();
        });
    });
    loop().after(2, record("inner"));
    loop().after(3, [&] {
        flag = true;
        record("flag")();
    });
    loop().after(3.25, record("in-block"));
    loop().after(4, record("after"));

    loop().runFor(5);
    using E = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(log.events, (E{{"outer-begin", 1},
                             {"inner", 2},
                             {"flag", 3},
                             {"outer-end", 3},
                             {"block-begin", 3},
                             {"in-block", 3.25},
                             {"block-end", 3.5},
                             {"after", 4}}));
    // The outer runFor(5) keeps the end it had at the start, although the nested turns moved the
    // clock up to 3.5.
    EXPECT_EQ(elapsed(), 5);
}

TEST_F(RunLoopTest, RepeatingTimerThatFallsBehindSkipsMissedTicks) {
    std::vector<double> ticks;
    auto timer = loop().scheduleTimer(1, true, [&](Timer&) {
        ticks.push_back(elapsed());
        // The first tick keeps the loop busy for 2.5 s of clock time.
        if (ticks.size() == 1) loop().runFor(2.5);
    });
    loop().runFor(5);
    // The tick at 1 lasts until 3.5, so the dates 2 and 3 pass while the callback is still
    // running. They are neither nested inside it nor made up for later; the timer goes on with its
    // old rhythm at 4 and 5.
    EXPECT_EQ(ticks, (std::vector<double>{1, 4, 5}));
    timer->invalidate();
}

TEST_F(RunLoopTest, RunUntilOnTheManualClock) {
    bool flag = false;
    loop().after(4, [&] { flag = true; });
    // The 10 s are only an upper limit: the condition turns true at 4 and the clock stays there.
    EXPECT_TRUE(loop().runUntil([&] { return flag; }, 10));
    EXPECT_EQ(elapsed(), 4);

    // Already true: nothing runs, no time passes.
    loop().after(1, record("x"));
    EXPECT_TRUE(loop().runUntil([] { return true; }, 10));
    EXPECT_EQ(elapsed(), 4);

    // The limit counts from the current time, 4 + 10 = 14. The timer "x", due at 5, fires on the
    // way and is the single event counted below.
    EXPECT_FALSE(loop().runUntil([] { return false; }, 10));
    EXPECT_EQ(elapsed(), 14);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(RunLoopTest, AsyncFromOtherThreadsKeepsEachThreadsOrder) {
    constexpr int kThreads = 4, kBlocks = 200;
    // Neither seen nor total needs a lock, because the blocks that change them run on the main
    // thread alone.
    std::vector<std::vector<int>> seen(kThreads);
    int total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop variable changes while the
        // threads are running.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i) {
                loop().async([&, t, i] {
                    EXPECT_TRUE(RunLoop::isMainThread());
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    // No timeout: on the manual clock the loop waits for the other threads' blocks.
    EXPECT_TRUE(loop().runUntil([&] { return total == kThreads * kBlocks; }));
    for (auto& th : threads)
        th.join();
    // Only the order within one thread is checked; how the blocks of different threads interleave
    // is left open.
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kBlocks));
        for (int i = 0; i < kBlocks; ++i)
            EXPECT_EQ(s[i], i);
    }
    // Waiting for other threads does not move the manual clock.
    EXPECT_EQ(elapsed(), 0);
}

TEST_F(RunLoopTest, TimersScheduledFromOtherThreads) {
    std::thread worker([&] { loop().after(2, record("from-worker")); });
    // Joined before the loop turns, so the timer is certainly scheduled while the clock still
    // stands at 0 and falls due at 2.
    worker.join();
    loop().runFor(3);
    using E = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(log.events, (E{{"from-worker", 2}}));
}

TEST_F(RunLoopTest, RunStopsOnStopFromAnyThread) {
    loop().async([] { loop().stop(); });
    loop().run();

    std::thread stopper([] { loop().stop(); });
    loop().run(); // returns whether the stop came before or during run()
    stopper.join();

    // A stop is used up by the run() it ended.
    bool ran = false;
    // If the previous stop were still pending, run() could return before reaching this block and
    // ran would stay false.
    loop().async([&] {
        ran = true;
        loop().stop();
    });
    loop().run();
    EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, IsMainThread) {
    EXPECT_TRUE(RunLoop::isMainThread());
    // Starts as true, so only the worker's own answer can make the check pass.
    bool onWorker = true;
    std::thread([&] { onWorker = RunLoop::isMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(RunLoopSystemClock, AsyncWakesTheSleepingLoop) {
    // On a manual clock the loop would not really sleep, and the test would prove nothing.
    ASSERT_FALSE(core::clock().isManual());
    std::atomic<bool> done{false};
    std::thread worker([&] { RunLoop::main().async([&] { done = true; }); });
    // There is no timeout: if async() failed to wake a sleeping loop, this call would hang instead
    // of returning false.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
    worker.join();
}

TEST(RunLoopSystemClock, SleepsUntilTheNextTimerAndTheEndOfRunFor) {
    auto& loop = RunLoop::main();
    bool fired = false;
    loop.after(0.005, [&] { fired = true; });
    EXPECT_TRUE(loop.runUntil([&] { return fired; }));

    double before = core::now();
    loop.runFor(0.005);
    // Only a lower bound is checked, as the system may wake the thread later than asked.
    EXPECT_GE(core::now() - before, 0.005);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(RunLoopSystemClock, IdleHookIsCalledInsteadOfSleeping) {
    auto& loop = RunLoop::main();
    // An hour away, so it is pending but cannot end the wait; the limit of 60 s below is the
    // nearer of the two.
    auto timer = loop.after(3600, [] {});
    std::vector<double> waits;
    loop.setIdleHook([&](double maxWait) { waits.push_back(maxWait); });
    bool woke = loop.runUntil([&] { return !waits.empty(); }, 60);
    // The hook refers to the local vector and the loop is shared, so it has to be removed before
    // the test returns.
    loop.setIdleHook(nullptr);
    timer->invalidate();
    EXPECT_TRUE(woke);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_GT(waits[0], 0);
    EXPECT_LE(waits[0], 60);
}

TEST_F(RunLoopTest, IdleHookOnTheManualClockWhenWaitingForOtherThreads) {
    std::vector<double> waits;
    loop().setIdleHook([&](double maxWait) { waits.push_back(maxWait); });
    EXPECT_TRUE(loop().runUntil([&] { return !waits.empty(); }));
    loop().setIdleHook(nullptr);
    ASSERT_EQ(waits.size(), 1u);
    // With no timer and no timeout there is no bound on the wait, and the hook is told infinity.
    EXPECT_TRUE(std::isinf(waits[0]));
}

TEST(RunLoopStandalone, DestroyingALoopReleasesItsWorkAndLeavesTimersHarmless) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weakToken = token;
    std::shared_ptr<Timer> timer;
    {
        RunLoop loop;
        timer = loop.after(1, [token] {});
        // Moves the test's own reference away. The timer's copy and this block then hold the last
        // two, so the token expires only if the loop's destruction releases both.
        loop.async([token = std::move(token)] {});
        EXPECT_EQ(loop.pendingCount(), 2u);
    }
    EXPECT_TRUE(weakToken.expired());
    EXPECT_FALSE(timer->isValid());
    // The handle outlives its loop; both calls are made with no loop behind it and have to return
    // normally.
    timer->invalidate();
    timer->fire();
}
