/*
 * Real-time waits for tests, and two rules that the test main applies. The three waits share one
 * loop: look at the goal, compare the time with the deadline, pause briefly, start again. Two of
 * them also turn the main run loop on each round, so they belong on the thread that owns it. The
 * goal is tested before the deadline, so even a bound of zero gets one look.
 */
#include "support/Wait.h"

#include "core/RunLoop.h"
#include "core/WorkerPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

bool workersQuiet() {
    return core::detail::WorkerPool::shared().waitUntilQuiet(0, nullptr);
}

// A short wait for something to change: a worker finishing (wakes at once) or a slice of
// real time in which a worker may queue a block or flip the condition.
void pause() {
    if (!workersQuiet()) {
        core::detail::WorkerPool::shared().waitUntilQuiet(0.002, nullptr);
    } else {
        // With the workers quiet, a wait on the pool would have nothing to wait for and the
        // caller's loop would spin, so this branch sleeps instead.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

::testing::AssertionResult timedOut(const std::string& what, double bound) {
    std::ostringstream out;
    out << "waited " << bound << " s of real time for " << what << "; still in flight: worker threads "
        << (workersQuiet() ? "quiet" : "busy") << ", " << core::RunLoop::main().pendingCount()
        << " timer(s) or block(s) on the main run loop";
    return ::testing::AssertionFailure() << out.str();
}

} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     double bound) {
    auto& loop = core::RunLoop::main();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
    for (;;) {
        // Runs before the condition is tested, so a block that a worker queued during the last
        // pause already counts in this look.
        loop.runPending();
        if (condition()) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline) return timedOut(what, bound);
        pause();
    }
}

::testing::AssertionResult waitWithoutTurning(const std::function<bool()>& condition, const std::string& what,
                                              double bound) {
    // With no runPending() in this loop, a condition that depends on a block queued for the main
    // thread runs into the bound.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
    for (;;) {
        if (condition()) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() >= deadline) return timedOut(what, bound);
        pause();
    }
}

::testing::AssertionResult waitForWorkers(const std::string& what, double bound) {
    auto& loop = core::RunLoop::main();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(bound);
    for (;;) {
        loop.runPending();
        // Quiet after the main thread ran what was queued: nothing the workers started is left.
        if (workersQuiet()) {
            // A worker may have queued a block after the runPending() above and then gone quiet.
            // Running that block can give the workers new tasks, so quiet is asked for a second
            // time.
            loop.runPending();
            if (workersQuiet()) return ::testing::AssertionSuccess();
        }
        if (std::chrono::steady_clock::now() >= deadline) return timedOut(what, bound);
        pause();
    }
}

bool threadsLabelFits() {
    const char* labels = std::getenv("RIZARE_TEST_LABELS");
    if (!labels) return true;
    // The added commas make the search match whole labels: "unit,threads" becomes ",unit,threads,"
    // and is found, while "threadsafe" is not.
    const std::string list = std::string(",") + labels + ",";
    if (list.find(",threads,") != std::string::npos) return true;
    // The count says something only after the tests have run, which is why the test main calls
    // this after RUN_ALL_TESTS().
    if (core::detail::WorkerPool::shared().threadCount() == 0) return true;
    std::fprintf(stderr,
                 "This suite ran work on worker threads (dispatch or operation queues) but has no "
                 "`threads` label: add it to the suite's LABELS so that the ThreadSanitizer runs it.\n");
    return false;
}

void failWhenTheManualClockWouldMoveUnderBusyWorkers() {
    // ADD_FAILURE() is not fatal: it records the failure and returns to the run loop, so the test
    // body goes on.
    core::RunLoop::main().setManualSettleLimit(kWaitBound, [](double waited) {
        ADD_FAILURE() << "the manual clock was to move on while worker threads were still busy (waited "
                      << waited
                      << " s of real time): a worker waits for something that only the test or "
                         "the main thread can give; release it before turning the loop";
    });
}

} // namespace testsupport
