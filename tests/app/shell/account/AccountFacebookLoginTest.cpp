// Signing up with the social network from the login flow, in the network's login page of the
// application: a login kept from an earlier run whose token the network no longer takes does
// not stand in the way (the page comes all the same); an answer that is not the one the login
// asked for ends the login at once (the flow's indicator gone, the failure told), whether the
// page links to the application or redirects there; the right answer, by redirect, goes on to
// the registration steps, and the registration with the network's token logs the new account
// in. A login page answered with an error status ends the login as a page that did not load.
#include "app/shell/AccountFixture.h"

#include "core/Json.h"
#include "core/SecretStore.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"

namespace account_test {
namespace {

class AccountFacebookLoginTest : public AccountFacebookTest {
protected:
    // Taps "Sign up with Facebook" and then "Allow" on the network's page.
    void signUpAndAllow() {
        tap(loginFlow()->startViewController()->fbButton);
        EXPECT_EQ(sdk::ProgressHUD::shared().text(), "Connecting to Facebook");
        allowOnLoginPage();
    }
    // The login ended failed with this alert, which is taken down: the page has closed and the
    // flow is back at its start, without its indicator.
    void expectFailedBackAtStart(const std::string& shownAlert) {
        EXPECT_FALSE(sdk::ProgressHUD::shared().isVisible());
        EXPECT_EQ(alert(), shownAlert);
        closeAlert();
        EXPECT_EQ(delegate->window()->topViewController(), loginFlow()->navController())
            << "the login page has closed";
        EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(),
                  sdk::SocialNetworkSessionState::ClosedLoginFailed);
        EXPECT_EQ(loginFlow()->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    }
};

TEST_F(AccountFacebookLoginTest, anAnswerNotAskedForEndsTheLoginAndTheRightOneGoesOnToTheSteps) {
    // A login of an earlier run, kept on the device, whose token the network has forgotten.
    ASSERT_TRUE(core::SecretStore::shared().set(
        sdk::SocialNetworkKit::kSessionSecretKey,
        core::Json::serialize(core::Dictionary{{"appId", network.appId()},
                                               {"token", "kept-from-an-earlier-run"},
                                               {"expires", 0},
                                               {"permissions", core::Array{"email", "user_birthday"}}})));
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
        expectFailedBackAtStart(" | The login failed. Please try again.");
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
    ASSERT_TRUE(stepAs<ZVRegisterEmailViewController>());

    // The registration carries the network's token: the new account is the network's user's.
    ASSERT_NO_FATAL_FAILURE(fillEmailAndNames("ann@example.com", "Ann", "Example"));
    ASSERT_NO_FATAL_FAILURE(finishRegistration());
    auto registered = service->accountWithEmail("ann@example.com");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->facebookAccessToken, network.issuedTokens().back());
    ASSERT_EQ(service->requestsTo("/auth/register").size(), 1u);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(registered->globalId));
    EXPECT_TRUE(currentUser().isFacebookUser());
}

// The network's login page answered with an error status: the page is no step of the login,
// which ends as one whose page did not load (and not on a white page with only Cancel).
TEST_F(AccountFacebookLoginTest, aLoginPageAnsweredWithAnErrorEndsTheLoginAsAPageThatDidNotLoad) {
    launchApp();
    ASSERT_TRUE(loginFlow());
    network.failNext("/dialog/oauth", {500, 404});
    for (int status : {500, 404}) {
        SCOPED_TRACE(status);
        tap(loginFlow()->startViewController()->fbButton);
        runFor(3);
        expectFailedBackAtStart(" | The login page could not be loaded. Check your internet connection.");
    }
    // The network answers again: the page comes.
    signUpAndAllow();
    EXPECT_EQ(network.tokenRequests(), 1u);
    EXPECT_EQ(sdk::SocialNetworkSession::activeSession()->state(), sdk::SocialNetworkSessionState::Open);
}

} // namespace
} // namespace account_test
