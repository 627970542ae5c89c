#pragma once
#include "core/Clock.h"
#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>

// Runs a test on a manual clock and puts the previous clock back afterwards.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
    }
    void TearDown() override {
        core::RunLoop::main().runPending();
        core::setClock(_previous);
    }
    std::shared_ptr<core::ManualClock> clock;

private:
    std::shared_ptr<core::Clock> _previous;
};
