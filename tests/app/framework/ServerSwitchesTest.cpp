// The framework manager's creation: the module framework's configuration and the fetch of the
// server-side switches one second later, against the loopback fake of the web service.
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/NotificationCenter.h"
#include "core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace network_test;

namespace {

class ServerSwitchesTest : public EngineFixture {};

TEST_F(ServerSwitchesTest, switchesFetchedOnceASecondAfterCreationReachTheSettings) {
    auto records = fakews::addRecordCalls(fake);
    // The service leaves "enableCrossPromoScreen" out: that switches the cross-promotion off.
    records->update([](fakews::RecordCallsState& s) { s.settings = {{"showRateDialog", false}}; });
    core::UserDefaults::standard().setBoolForKey(true, "enableCrossPromoScreen");

    // The shared engine talks to the fake.
    auto shared = ZVNetworkEngine::defaultEngine();
    shared->setServerDomain(fake.serverDomain());
    shared->setAppKey(fake.options().appKey);
    shared->setAppSecret(fake.options().appSecret);
    shared->setAppVersion("1.0");
    core::Config::shared().setValues({{"webservice.baseURL", "https://ws.example.org/webapps/services/"},
                                      {"webportal.baseURL", "https://www.example.org"},
                                      {"facebook.appId", "123456789012345"}});

    auto clock = std::make_shared<core::ManualClock>();
    auto previousClock = core::sharedClock();
    core::setClock(clock);
    auto& loop = core::RunLoop::main();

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

    int changes = 0;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        RizareSettingsDidChangeNotification, nullptr, [&](const core::Notification&) { ++changes; });

    // Nothing is asked before the second has passed.
    loop.runFor(0.9);
    EXPECT_EQ(fake.requestsTo("/settings/apps").size(), 0u);
    loop.runFor(0.1);
    ASSERT_TRUE(loop.runUntil([&] { return changes > 0; }));

    EXPECT_EQ(fake.requestsTo("/settings/apps").size(), 1u);
    EXPECT_FALSE(manager->settings()->showRateDialog());
    EXPECT_FALSE(manager->settings()->enableCrossPromoScreen());
    // Saved for later runs.
    EXPECT_EQ(core::UserDefaults::standard().boolForKey("showRateDialog"), false);
    EXPECT_EQ(core::UserDefaults::standard().boolForKey("enableCrossPromoScreen"), false);

    // Once per process.
    loop.runFor(5.0);
    EXPECT_EQ(fake.requestsTo("/settings/apps").size(), 1u);
    EXPECT_EQ(changes, 1);

    core::setClock(previousClock);
    core::Config::shared().setValues({});
}

} // namespace
