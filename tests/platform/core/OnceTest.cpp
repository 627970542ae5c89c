/*
 * Checks the one-time primitives: a shared instance made and set up on first use, a Once that runs
 * its block a single time, and locks that may be taken again by the thread holding them. The
 * difficult cases are re-entry from inside the set-up and several threads racing for the first
 * call. Latches start the racing threads together, and atomic counters record how often the work
 * ran and whether anyone saw it unfinished.
 */
#include "core/Once.h"
#include "core/Lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Its set-up asks for the shared instance, as a manager whose modules look it up does.
class Manager {
public:
    static std::shared_ptr<Manager> shared() {
        // The constructor is private, so std::make_shared could not call it; the lambda can, being
        // written inside the class.
        return core::SharedInstance<Manager>::get([] { return std::shared_ptr<Manager>(new Manager()); },
                                                  [](Manager& m) { m.init(); });
    }
    static inline std::atomic<int> made{0};
    Manager* seenDuringInit = nullptr;
    std::atomic<bool> ready{false};

private:
    Manager() { ++made; }
    void init() {
        // This call comes while get is still running the set-up. It must return the instance
        // already made: waiting for the set-up would wait for itself, and making another would
        // recurse.
        seenDuringInit = shared().get();
        ready = true;
    }
};

// A type of its own gives this test an instance that the Manager test has not made. It also serves
// as a second key for classLock.
struct SharedLog {
    std::atomic<bool> ready{false};
};

} // namespace

// A shared instance is made once per process: a repeated run (--gtest_repeat) has nothing
// left to make.
#define SKIP_WHEN_ALREADY_MADE(T)                                                                            \
    if (core::SharedInstance<T>::current()) GTEST_SKIP() << "made by an earlier repetition"

TEST(OnceTest, SharedInstanceAnswersTheHalfBuiltInstanceInsideItsSetUp) {
    SKIP_WHEN_ALREADY_MADE(Manager);
    EXPECT_EQ(core::SharedInstance<Manager>::current(), nullptr);
    auto m = Manager::shared();
    EXPECT_EQ(m->seenDuringInit, m.get());
    EXPECT_EQ(Manager::shared(), m);
    EXPECT_EQ(core::SharedInstance<Manager>::current(), m);
    EXPECT_EQ(Manager::made, 1);
}

TEST(OnceTest, ConcurrentFirstCallsMakeOneInstanceAndWaitForItsSetUp) {
    SKIP_WHEN_ALREADY_MADE(SharedLog);
    constexpr int kThreads = 8;
    // The threads wait here until all eight have arrived, which makes their first calls collide.
    std::latch go(kThreads);
    std::atomic<int> made{0}, sawUnready{0};
    std::vector<SharedLog*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            go.arrive_and_wait();
            auto log = core::SharedInstance<SharedLog>::get(
                [&] {
                    ++made;
                    return std::make_shared<SharedLog>();
                },
                [](SharedLog& l) {
                    // Yielding before ready is set widens the time in which another thread could
                    // be given an unfinished instance.
                    std::this_thread::yield();
                    l.ready = true;
                });
            if (!log->ready) ++sawUnready;
            seen[t] = log.get();
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(sawUnready, 0);
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(OnceTest, OnceRunsOnceAlsoWhenReenteredOrRacedFor) {
    core::Once once;
    int runs = 0;
    once.call([&] {
        ++runs;
        once.call([&] { ++runs; }); // re-entry: returns at once
        // Even after the inner call has returned, the Once is not done until the outer block ends.
        EXPECT_FALSE(once.done());
    });
    EXPECT_TRUE(once.done());
    EXPECT_EQ(runs, 1);

    core::Once raced;
    std::atomic<int> racedRuns{0};
    std::atomic<int> sawUnfinished{0};
    std::latch go(6);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            go.arrive_and_wait();
            raced.call([&] { ++racedRuns; });
            // Every caller returns only after the one run has finished.
            if (!raced.done()) ++sawUnfinished;
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(racedRuns, 1);
    EXPECT_EQ(sawUnfinished, 0);
}

TEST(OnceTest, OnceTriesAgainAfterAThrow) {
    core::Once once;
    // A block that throws does not count as the one run, so the next call runs its own block.
    EXPECT_THROW(once.call([] { throw 1; }), int);
    EXPECT_FALSE(once.done());
    int runs = 0;
    once.call([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(LockTest, LockIsReentrantAndGuardsAcrossThreads) {
    core::Lock lock;
    // The inner call takes a lock its thread already holds, which would deadlock with a lock that
    // is not re-entrant. The 7 is passed out through both calls.
    int value = core::synchronized(lock, [&] { return core::synchronized(lock, [] { return 7; }); });
    EXPECT_EQ(value, 7);

    int counter = 0; // guarded by the class lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // classLock gives one lock per type, so the threads share it without passing it
                // around. Without it the increments of the plain int would race, and 4 * 1000
                // might not be reached.
                std::lock_guard guard(core::classLock<SharedLog>());
                ++counter;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(&core::classLock<SharedLog>(), &core::classLock<SharedLog>());
    EXPECT_NE(&core::classLock<SharedLog>(), &core::classLock<Manager>());
}
