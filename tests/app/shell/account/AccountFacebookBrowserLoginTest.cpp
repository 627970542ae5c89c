// "Login with Facebook" with the network's login page in the browser: no box holds the window
// while the page is the browser's; the person comes back to the window without finishing it
// (the window active again after the browser took the focus), and the login ends as
// cancelled: the flow is where it was, and the page's answer that comes after that is refused. The focus the
// window gets before it has left for the browser ends nothing, and an answer that comes while the browser is
// in front is taken.
#include "app/shell/AccountFixture.h"

#include "core/Locale.h"
#include "device/Application.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "support/PictureFolder.h"

#include <filesystem>

namespace account_test {
namespace {

class AccountFacebookBrowserLoginTest : public AccountFacebookTest,
                                        public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam()});
        AccountFacebookTest::SetUp();
        if (repeatSkipped()) return;
        core::Config::shared().setValue(sdk::SocialNetworkKit::kLoginInBrowserConfigKey, true);
    }
    void TearDown() override {
        AccountFacebookTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }

    // "Login with Facebook": the page the browser was handed (none: empty).
    std::string logInWithFacebook() {
        device::Application::shared().clearOpenedURLs();
        tap(loginFlow()->loginViewController()->facebookButton);
        const auto opened = device::Application::shared().openedURLs();
        return opened.empty() ? std::string() : opened.back();
    }
    void picture(const std::string& name) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui/social");
        EXPECT_TRUE(driver->screenshot((dir / (name + ".png")).string(), 2.0));
    }
};

TEST_P(AccountFacebookBrowserLoginTest, comingBackWithoutFinishingEndsTheLoginAndALateAnswerIsRefused) {
    auto& application = device::Application::shared();
    auto& hud = sdk::ProgressHUD::shared();
    launchApp();
    ASSERT_TRUE(loginScreen());

    const std::string page = logInWithFacebook();
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(page, sdk::SocialNetworkSession::activeSession()->pendingAuthorizationURL());
    // The page is the browser's: no box holds the window meanwhile.
    EXPECT_FALSE(hud.isVisible());
    // The focus of the click that started it reaches the window only now: no return yet.
    application.becomeActive();
    runFor(1);
    // The browser in front for a while, then the person comes back without finishing.
    application.resignActive();
    runFor(90);
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->pendingAuthorizationURL(), page)
        << "the login waits while the browser is in front";
    EXPECT_FALSE(hud.isVisible());
    application.becomeActive();
    runFor(1);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(delegate->window()->topViewController(), loginFlow()->navController());
    EXPECT_EQ(loginFlow()->navController()->topViewController(), loginFlow()->loginViewController());
    EXPECT_EQ(loginFlow()->loginModuleStage(), ZVLoginModuleViewController::EmailLoginStage);
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(),
              sdk::SocialNetworkSessionState::ClosedLoginFailed);
    picture(std::string("browser-login-came-back-") + GetParam());

    // "Allow" in the browser after all: the application is handed the answer, and refuses it.
    const auto late = network.approve(page);
    ASSERT_TRUE(late);
    EXPECT_TRUE(application.bringForwardWithURL(*late));
    runFor(3);
    EXPECT_EQ(network.tokenRequests(), 0u);
    EXPECT_FALSE(hud.isVisible());
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(),
              sdk::SocialNetworkSessionState::ClosedLoginFailed);
    EXPECT_TRUE(service->requestsTo("/auth/loginFb").empty());

    // The next login is finished in the browser: its answer comes while the browser is in
    // front, before the window is active again, and the login goes on with the network's token.
    const std::string next = logInWithFacebook();
    ASSERT_FALSE(next.empty());
    application.resignActive();
    const auto answer = network.approve(next);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(application.bringForwardWithURL(*answer));
    runFor(3);
    EXPECT_EQ(network.tokenRequests(), 1u);
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(), sdk::SocialNetworkSessionState::Open);
    ASSERT_EQ(service->requestsTo("/auth/loginFb").size(), 1u);
    EXPECT_EQ(service->requestsTo("/auth/loginFb")[0].json.value("accessToken", ""),
              network.issuedTokens().back());
}

INSTANTIATE_TEST_SUITE_P(Languages, AccountFacebookBrowserLoginTest, ::testing::Values("en", "de"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace account_test
