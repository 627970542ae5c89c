// A failed fetch of the server-side switches leaves the settings as they are.
#include "app/framework/SwitchesFixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(SwitchesTest, aFailedFetchLeavesTheSettingsUntouched) {
    // What the service would say if it answered: the opposite of what is stored.
    records->update([](fakews::RecordCallsState& s) {
        s.settings = {{"showRateDialog", true}, {"enableCrossPromoScreen", false}};
    });
    fake.addFault(fakews::Fault::withStatus(500, "/settings/apps"));
    core::UserDefaults::standard().setBoolForKey(false, "showRateDialog");
    core::UserDefaults::standard().setBoolForKey(true, "enableCrossPromoScreen");

    auto manager = FrameworkManager::sharedFrameworkManager();
    ASSERT_FALSE(manager->settings()->showRateDialog());
    changes = 0;
    loop().runFor(1.0);

    ASSERT_TRUE(waitForEarlierRequests());

    EXPECT_EQ(settingsRequests(), 2u);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(manager->settings()->showRateDialog());
    EXPECT_TRUE(manager->settings()->enableCrossPromoScreen());
}

} // namespace
