/*
 * Checks that all callers get the same event log and that events can be logged when no logger has
 * been added.
 */
#include "common/ZVEventLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ZVEventLog, OneLogAlsoWhenFirstAskedFromTwoThreads) {
    std::shared_ptr<ZVEventLog> a, b;
    std::thread first([&] { a = ZVEventLog::sharedLog(); });
    std::thread second([&] { b = ZVEventLog::sharedLog(); });
    // Both threads write to local variables, so they must have ended before these are read.
    first.join();
    second.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ZVEventLog::sharedLog(), a);
}

TEST(ZVEventLog, EventsWithoutLoggersGoNowhere) {
    auto log = ZVEventLog::sharedLog();
    log->logEvent("Login.NormalLogin");
    log->logEventWithParameters("Register.Step.Done", core::Dictionary{{"RegisterType", "Normal"}});
    log->logEventWithParameters("CoreData.UserNotFound", std::nullopt);
    SUCCEED();
}

} // namespace
