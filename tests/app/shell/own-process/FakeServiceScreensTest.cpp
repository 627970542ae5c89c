// The fake web service as a person starts it (its executable, with the options that switch
// the service's screens on), and the application pointed at it: the switches for the rating
// prompt and the cross-promotion arrive, the notice page comes up over the tab screen, and a
// badge sync awards a badge of this moment. A process of its own: the fake runs beside it.
#include "app/shell/SocialFakeFixture.h"

#include "app/notices/ZVPullNotificationViewController.h"
#include "app/settings/RizareSettings.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"
#include "support/Wait.h"

#include "core/FileSystem.h"
#include "support/PictureFolder.h"
#include "ui/AutomationDriver.h"
#include "ui/Window.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

class FakeServiceScreensTest : public AppDelegateTest {
protected:
    bool runsOncePerProcess() const override { return true; }

    void SetUp() override {
        AppDelegateTest::SetUp();
        if (repeatSkipped()) return;
        _out = (std::filesystem::path(dataRoot.file("fake.out"))).string();
        ASSERT_TRUE(_fake.start({"--port", "0", "--account", "anna@example.com:correct horse", "--account",
                                 "ben@example.com:battery staple", "--rating-prompt", "--cross-promo",
                                 "--notice", "--badge"},
                                _out));
        // Its first line names where it listens.
        const std::string prefix = "fake web service on ";
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                auto text = core::FileSystem::readFile(_out);
                if (!text) return false;
                const size_t at = text->find(prefix), end = text->find('\n');
                if (at == std::string::npos || end == std::string::npos) return false;
                _domain = text->substr(at + prefix.size(), end - at - prefix.size());
                return text->find("a new badge") != std::string::npos;
            },
            "the fake web service to start"));
        core::Config::shared().setValues(
            {{"webservice.baseURL", _domain}, {"webservice.appSecret", "any-text"}});
        // Real answers arrive on the main loop, as in the application.
        ZVNetworkEngine::defaultEngine()->setCallback_queue(core::DispatchQueue::main());
        // What the application knew before it asked the service.
        auto settings = FrameworkManager::sharedFrameworkManager()->settings();
        settings->setShowRateDialog(false);
        settings->setEnableCrossPromoScreen(false);
        FrameworkManager::sharedFrameworkManager()->saveSettings();
    }

    void TearDown() override {
        if (repeatSkipped()) return;
        ZVNetworkEngine::defaultEngine()->cancelAllRequests();
        ZVPullNotificationViewController::resetForTesting();
        AppDelegateTest::TearDown();
        _fake.stop();
    }

    std::string _out, _domain;
    FakeWebServiceProcess _fake;
};

TEST_F(FakeServiceScreensTest, itsOptionsSwitchOnTheRatingTheCrossPromotionANoticeAndANewBadge) {
    // A first start: "Remind Me Later" leads to the tabs, and the notices are asked for.
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    runFor(1.5);
    postponeLogin();
    auto settings = FrameworkManager::sharedFrameworkManager()->settings();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return settings->showRateDialog() && settings->enableCrossPromoScreen(); },
        "the service's switches"));

    // The notice page slides in over the tab screen in a window of its own.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            auto notice = ZVPullNotificationViewController::sharedController();
            return notice && notice->pullNotificationWindow();
        },
        "the notice to load"));
    runFor(1);
    auto notice = ZVPullNotificationViewController::sharedController();
    EXPECT_TRUE(notice->pullNotificationWindow()->isKeyWindow());
    const std::filesystem::path dir = testsupport::pictureFolder("ui");
    EXPECT_TRUE(ui::AutomationDriver(notice->pullNotificationWindow())
                    .screenshot((dir / "notice-from-fake-service.png").string(), 2.0));

    // Each account's first badge sync gets a badge awarded just now, its own: one that logs in
    // later is not handed the first one's, whose award time may be long past by then.
    auto engine = ZVNetworkEngine::defaultEngine();
    const auto loginAndSync = [&](const std::string& email, const std::string& password) {
        auto user = std::make_shared<ZVNetworkUser>();
        user->setEmail(email);
        user->setPassword(password);
        bool loggedIn = false;
        engine->loginUserSuccessError(
            user, [&](std::shared_ptr<ZVNLoginSuccessResponse>) { loggedIn = true; },
            [](std::shared_ptr<ZVNErrorResponse> e) {
                ADD_FAILURE() << (e ? e->description() : "no answer");
            });
        EXPECT_TRUE(testsupport::waitUntil([&] { return loggedIn; }, "the login of " + email));
        std::shared_ptr<ZVNetworkGamificationDataSuccessResponse> synced;
        engine->syncGamificationDataWithLastUpdatedAtSuccessError(
            core::Date(0), [&](std::shared_ptr<ZVNetworkGamificationDataSuccessResponse> r) { synced = r; },
            [](std::shared_ptr<ZVNErrorResponse> e) {
                ADD_FAILURE() << (e ? e->description() : "no answer");
            });
        EXPECT_TRUE(testsupport::waitUntil([&] { return synced != nullptr; }, "the badge sync of " + email));
        return synced;
    };
    std::vector<int64_t> entities;
    for (const auto& [email, password] :
         std::vector<std::pair<std::string, std::string>>{{"anna@example.com", "correct horse"},
                                                          {"ben@example.com", "battery staple"},
                                                          {"anna@example.com", "correct horse"}}) {
        SCOPED_TRACE(email);
        const auto synced = loginAndSync(email, password);
        ASSERT_TRUE(synced && synced->badges());
        ASSERT_EQ(synced->badges()->size(), 1u);
        const auto& badge = synced->badges()->front();
        ASSERT_TRUE(badge.state() && badge.state()->stateReachedAwarded());
        EXPECT_LT(
            std::abs(
                badge.state()->stateReachedAwarded()->timeIntervalSince1970() -
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()),
            600.0);
        entities.push_back(badge.entityId());
    }
    // Anna's second sync answers her own badge again; Ben's was his.
    EXPECT_NE(entities[0], entities[1]);
    EXPECT_EQ(entities[0], entities[2]);
}

} // namespace
