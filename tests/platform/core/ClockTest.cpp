/*
 * Installs a hand-driven clock as the process-wide one and checks that the different ways of
 * reading the time follow it.
 */
#include "core/Clock.h"
#include "core/Date.h"

#include <gtest/gtest.h>

TEST(ClockTest, ManualClockDrivesNowAbsoluteTimeAndDates) {
    auto previous = core::sharedClock();
    auto manual = std::make_shared<core::ManualClock>(1000000000.0);
    core::setClock(manual);
    EXPECT_EQ(core::now(), 1000000000.0);
    // Absolute time counts from 2001-01-01 UTC, which is 978307200 in Unix time.
    EXPECT_EQ(core::absoluteTime(), 1000000000.0 - 978307200.0);
    manual->advance(1.5);
    EXPECT_EQ(core::Date::now().timeIntervalSince1970(), 1000000001.5);
    EXPECT_EQ(core::Date::now().timeIntervalSinceReferenceDate(), core::absoluteTime());
    EXPECT_EQ(core::sharedClock(), manual);
    EXPECT_TRUE(core::clock().isManual());

    // Copies share one time.
    core::ManualClock copy = *manual;
    copy.set(5);
    EXPECT_EQ(core::now(), 5);

    core::setClock(nullptr); // back to a system clock
    EXPECT_FALSE(core::clock().isManual());
    EXPECT_GT(core::now(), 1.7e9);
    // Later tests in the process share this clock, so the saved one returns.
    core::setClock(previous);
}
