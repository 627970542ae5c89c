#pragma once
#include "core/Clock.h"
#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

// Puts a fresh manual clock in place for one test and checks that the test leaves nothing
// behind on the main run loop (a leftover timer would fire in some later test).
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        start = clock->timeIntervalSince1970();
        ASSERT_EQ(loop().pendingCount(), 0u) << "an earlier test left work on the main run loop";
    }

    void TearDown() override {
        EXPECT_EQ(loop().pendingCount(), 0u) << "the test left work on the main run loop";
        core::setClock(_previous);
    }

    static core::RunLoop& loop() { return core::RunLoop::main(); }
    // Clock time since the test began.
    double elapsed() const { return clock->timeIntervalSince1970() - start; }

    std::shared_ptr<core::ManualClock> clock;
    double start = 0;

private:
    std::shared_ptr<core::Clock> _previous;
};
