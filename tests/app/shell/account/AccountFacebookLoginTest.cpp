// Signing up with the social network from the login flow, in the network's login page of the
// application: an answer that is not the one the login asked for ends the login at once
// (the flow's indicator gone, the failure told), whether the page links to the application or
// redirects there; the right answer, by redirect, goes on to the registration steps.
#include "app/shell/AccountFixture.h"

#include "fakes/social/FakeSocialNetwork.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "sdk/SocialNetworkSession.h"
#include "sdk/internal/SocialNetworkLogin.h"
#include "ui/WebView.h"

namespace account_test {
namespace {

class AccountFacebookLoginTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        if (repeatSkipped()) return;
        core::Config::shared().setValue("facebook", core::Dictionary{{"appId", network.appId()},
                                                                     {"graphURL", network.baseURL()},
                                                                     {"dialogURL", network.baseURL()},
                                                                     {"loginInBrowser", false}});
    }

    // The network's login page over the login flow, once it has loaded.
    std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> loginPage() {
        std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> page;
        const bool shown = core::RunLoop::main().runUntil(
            [&] {
                auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
                    delegate->window()->topViewController());
                page = navigation
                           ? std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
                                 navigation->topViewController())
                           : nullptr;
                return page && !page->webView()->isLoading() && !page->webView()->currentURL().empty();
            },
            10.0);
        return shown ? page : nullptr;
    }

    // Taps "Sign up with Facebook" and then "Allow" on the network's page.
    void signUpAndAllow() {
        tap(loginFlow()->startViewController()->fbButton);
        EXPECT_EQ(sdk::ProgressHUD::shared().text(), "Connecting to Facebook");
        auto page = loginPage();
        ASSERT_TRUE(page);
        const auto allow = network.loginPageLink(page->webView()->currentURL());
        ASSERT_TRUE(allow);
        page->webView()->linkActivated(*allow);
        runFor(3);
    }

    fakesocial::FakeSocialNetwork network;
};

TEST_F(AccountFacebookLoginTest, anAnswerNotAskedForEndsTheLoginAndTheRightOneGoesOnToTheSteps) {
    launchApp();
    ASSERT_TRUE(loginFlow());
    using Consent = fakesocial::FakeSocialNetwork::Consent;
    using State = fakesocial::FakeSocialNetwork::CallbackState;
    const struct {
        Consent consent;
        State state;
    } refused[] = {{Consent::Link, State::Other},
                   {Consent::Redirect, State::Other},
                   {Consent::Redirect, State::Missing}};
    for (const auto& c : refused) {
        SCOPED_TRACE(static_cast<int>(c.consent) * 10 + static_cast<int>(c.state));
        network.setConsent(c.consent);
        network.setCallbackState(c.state);
        signUpAndAllow();
        EXPECT_FALSE(sdk::ProgressHUD::shared().isVisible());
        EXPECT_EQ(alert(), " | The login failed. Please try again.");
        closeAlert();
        EXPECT_EQ(delegate->window()->topViewController(), loginFlow()->navController())
            << "the login page has closed";
        EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(),
                  sdk::SocialNetworkSessionState::ClosedLoginFailed);
        EXPECT_EQ(loginFlow()->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    }
    EXPECT_EQ(network.tokenRequests(), 0u);
    EXPECT_TRUE(service->requestsTo("/auth/checkUserExist").empty());

    // The network's usual answer: a redirect from its consent step to the application.
    network.setConsent(Consent::Redirect);
    network.setCallbackState(State::AsSent);
    signUpAndAllow();
    EXPECT_EQ(alert(), "");
    EXPECT_FALSE(sdk::ProgressHUD::shared().isVisible());
    EXPECT_EQ(network.tokenRequests(), 1u);
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(), sdk::SocialNetworkSessionState::Open);
    ASSERT_EQ(service->requestsTo("/auth/checkUserExist").size(), 1u);
    // Unknown to the service: the registration steps, starting with the e-mail.
    EXPECT_EQ(loginFlow()->loginModuleStage(), ZVLoginModuleViewController::FacebookRegistrationStage);
    EXPECT_TRUE(stepAs<ZVRegisterEmailViewController>());
}

} // namespace
} // namespace account_test
