#pragma once
// Waiting in tests without racing real time.
//
// A test never sleeps and looks again, and never bets that one real duration outlasts
// another. It waits for what it needs with waitUntil(): the main run loop turns (queued
// blocks and the timers due now; the manual clock is not moved) and worker threads run,
// until the condition holds. The only real-time figure is the bound, far beyond what any
// step takes on a loaded machine: reaching it means the awaited thing will not happen, and
// the test fails saying what it waited for.
//
//     ASSERT_TRUE(testsupport::waitUntil([&] { return loader->isFinished(); }, "the image to load"));
//
// To let clock time pass as well, turn the loop on the manual clock (runFor, runUntil with a
// clock timeout): it moves time only once worker threads are quiet, and in test processes a
// worker that stays busy past the same bound fails the test instead of letting time move.
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

// Seconds of real time; see above. A sanitizer makes the code several times slower.
inline constexpr double kWaitBound = kSanitizedBuild ? 180.0 : 60.0;

// True once condition() holds; a failure naming `what` (and what was still in flight) when it
// does not hold within `bound` seconds of real time.
::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     double bound = kWaitBound);

// As waitUntil(), but the main run loop is left alone: for a test that checks what is
// still queued for the main thread once a worker is done.
::testing::AssertionResult waitWithoutTurning(const std::function<bool()>& condition, const std::string& what,
                                              double bound = kWaitBound);

// Waits until no worker thread runs or waits for a task (and the main run loop has run what
// that queued for now); a failure after `bound`.
::testing::AssertionResult waitForWorkers(const std::string& what = "the worker threads to finish",
                                          double bound = kWaitBound);

// Installs the test processes' rule for the manual clock (a busy worker past kWaitBound is a
// failure). The test main calls it.
void failWhenTheManualClockWouldMoveUnderBusyWorkers();

// Under CTest: false (with a message) when the suite ran work on worker threads but does not
// carry the `threads` label, which puts it under the ThreadSanitizer. The test main checks it.
bool threadsLabelFits();

} // namespace testsupport
