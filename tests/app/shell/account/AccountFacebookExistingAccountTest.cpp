// "Login with Facebook" on the login screen, through the network's login page: a user of the
// network whom the service knows no account of is told so; once the service knows the account,
// the login goes through, also when the token the application holds has meanwhile been taken
// back by the network (the page comes again for a new one).
// A process of its own (see AccountFixture.h and the CMakeLists).
#include "app/shell/AccountFixture.h"

#include <algorithm>
#include <atomic>

namespace account_test {
namespace {

// The network's user that the fake network's "/me" answers for.
constexpr char kNetworkUserId[] = "100001";

class AccountFacebookExistingAccountTest : public AccountFacebookTest {
protected:
    void SetUp() override {
        AccountFacebookTest::SetUp();
        if (repeatSkipped()) return;
        network.setConsent(fakesocial::FakeSocialNetwork::Consent::Redirect);
        // As the service does, it asks the network whose token it is: here, whether the network
        // gave it out and still takes it.
        service->addCall("POST", "/auth/loginFb", false,
                         [this](fakews::FakeWebService& s, const fakews::ReceivedRequest& r) {
                             const std::string token = r.json.value("accessToken", "");
                             const auto issued = network.issuedTokens();
                             const auto at = std::find(issued.begin(), issued.end(), token);
                             const bool taken = at != issued.end() && at - issued.begin() >= validFrom.load();
                             auto account = s.accountWithFacebookUserId(kNetworkUserId);
                             if (!taken || !account)
                                 return fakews::Answer::json(402, {{"error", "not accepted"}});
                             s.logIn(account->globalId);
                             return fakews::Answer::json(200, {{"userId", account->globalId}});
                         });
    }

    // "Login with Facebook", then "Allow" on the network's page.
    void logInWithFacebookAndAllow() {
        tap(loginFlow()->loginViewController()->facebookButton);
        allowOnLoginPage();
    }

    // The first of the issued tokens that the network still takes.
    std::atomic<long> validFrom{0};
};

TEST_F(AccountFacebookExistingAccountTest, noAccountIsToldAndAKnownOneLogsInWithANewToken) {
    launchApp();
    ASSERT_TRUE(loginFlow());
    tap(loginFlow()->startViewController()->lgButton);
    ASSERT_TRUE(loginFlow()->loginViewController());

    // The service knows no account of the network's user.
    logInWithFacebookAndAllow();
    EXPECT_EQ(alert(),
              "Login failed | No account uses this Facebook login yet. Sign up with Facebook to create one.");
    closeAlert();
    EXPECT_FALSE(sdk::ProgressHUD::shared().isVisible());
    EXPECT_EQ(service->requestsTo("/auth/loginFb").size(), 1u);
    ASSERT_EQ(service->requestsTo("/auth/checkUserExist").size(), 1u);
    EXPECT_EQ(service->requestsTo("/auth/checkUserExist")[0].json.value("fbUserId", ""), kNetworkUserId);
    EXPECT_EQ(loginFlow()->navController()->topViewController(), loginFlow()->loginViewController());
    EXPECT_TRUE(currentUser().isAnonymousUser());

    // Anna's account is the network user's; the network has meanwhile taken back the token the
    // application holds: the login asks the network for a new one, and goes through.
    auto anna = service->accountWithGlobalId(kAnnaId);
    ASSERT_TRUE(anna);
    anna->facebookUserId = kNetworkUserId;
    service->updateAccount(*anna);
    network.expireTokens();
    validFrom = static_cast<long>(network.issuedTokens().size());
    logInWithFacebookAndAllow();
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(network.issuedTokens().size(), 2u);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_TRUE(currentUser().isFacebookUser());
}

} // namespace
} // namespace account_test
