// The framework manager's creation: the module framework's configuration and the fetch of the
// server-side switches one second later.
#include "app/framework/SwitchesFixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(SwitchesTest, switchesFetchedOnceASecondAfterCreationReachTheSettings) {
    // The service leaves "enableCrossPromoScreen" out: that switches the cross-promotion off.
    records->update([](fakews::RecordCallsState& s) { s.settings = {{"showRateDialog", false}}; });
    core::UserDefaults::standard().setBoolForKey(true, "enableCrossPromoScreen");
    core::Config::shared().setValues({{"webservice.baseURL", "https://ws.example.org/webapps/services/"},
                                      {"webportal.baseURL", "https://www.example.org"},
                                      {"facebook.appId", "123456789012345"}});

    auto manager = FrameworkManager::sharedFrameworkManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->settings()->enableCrossPromoScreen());
    EXPECT_TRUE(manager->settings()->showRateDialog());

    auto framework = ZVFramework::sharedZVFramework();
    EXPECT_EQ(framework->serverBaseUrl(), "https://ws.example.org/webapps/services");
    EXPECT_EQ(framework->webPortalBaseUrl(), "https://www.example.org/");
    EXPECT_EQ(framework->productHomepageUrl(), "https://www.example.org");
    EXPECT_EQ(framework->sessionLinkFormatString(), "https://www.example.org/sport-sessions/%lld");
    EXPECT_EQ(framework->facebookAppId(), "123456789012345");
    changes = 0;

    // Nothing is asked before the second has passed.
    loop().runFor(0.9);
    EXPECT_EQ(settingsRequests(), 0u);
    loop().runFor(0.1);
    ASSERT_TRUE(waitForEarlierRequests());

    EXPECT_EQ(settingsRequests(), 2u);
    EXPECT_FALSE(manager->settings()->showRateDialog());
    EXPECT_FALSE(manager->settings()->enableCrossPromoScreen());
    // Saved for later runs.
    EXPECT_FALSE(core::UserDefaults::standard().boolForKey("showRateDialog"));
    EXPECT_FALSE(core::UserDefaults::standard().boolForKey("enableCrossPromoScreen"));

    // Once per process.
    loop().runFor(5.0);
    EXPECT_EQ(settingsRequests(), 2u);
    EXPECT_EQ(changes, 1);
}

} // namespace
