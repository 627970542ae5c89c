/*
 * Posts a single user value with a notification and reads it back from what an observer receives.
 * The center is made for this test, so the count of two includes no foreign posts.
 */
#include "common/NotificationUserObject.h"
#include "common/NotificationCenterUserObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(NotificationUserObject, OneValueUnderUserObjectOrNoUserInfo) {
    auto center = core::NotificationCenter::create();
    std::vector<core::Notification> seen;
    core::Observation observation =
        center->addObserver("Changed", nullptr, [&](const core::Notification& n) { seen.push_back(n); });
    int sender = 0;

    NotificationCenterUserObject::postNotificationNameObjectUserObject(*center, "Changed", &sender, "hello");
    // A null value is not stored as an entry: the user info stays empty, and reading it gives null
    // again.
    NotificationCenterUserObject::postNotificationNameObjectUserObject(*center, "Changed", nullptr,
                                                                       core::Value());

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].object, &sender);
    EXPECT_EQ(seen[0].userInfo.size(), 1u);
    EXPECT_EQ(NotificationUserObject::userObject(seen[0]), core::Value("hello"));
    EXPECT_TRUE(seen[1].userInfo.empty());
    EXPECT_TRUE(NotificationUserObject::userObject(seen[1]).isNull());

    // User info without the expected key also reads as null; another entry is not taken instead.
    core::Notification other{"Other", nullptr, core::Dictionary{{"sender", 1}}};
    EXPECT_TRUE(NotificationUserObject::userObject(other).isNull());
}

} // namespace
