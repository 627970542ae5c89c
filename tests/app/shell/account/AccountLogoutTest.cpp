// Logging out: the credentials forgotten, the web service asked as nobody from then on,
// rejections no longer bring the login, and the settings screen's request brings the start
// screen.
#include "app/shell/AccountFixture.h"

namespace account_test {
namespace {

using AccountLogoutTest = AccountTest;

TEST_F(AccountLogoutTest, logoutForgetsTheCredentialsAndTheLoginComesBack) {
    launchApp();
    logInWith(kAnnaPassword);
    ASSERT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    auto account = delegate->meModule()->currentUser();
    ASSERT_TRUE(account->password());

    delegate->logout();
    runFor(2);
    EXPECT_EQ(service->requestsTo("/auth/logout").size(), 1u);
    EXPECT_TRUE(currentUser().isAnonymousUser());
    EXPECT_FALSE(delegate->meModule()->currentUser()->password());
    EXPECT_FALSE(delegate->meModule()->currentUser()->facebookAccessToken());
    EXPECT_FALSE(delegate->isListeningToUserAuthenticationFailure());
    EXPECT_TRUE(core::UserDefaults::standard().objectForKey(ZVMeModule::kCurrentUserDefaultsKey).isNull());
    // The logout's request has no body, so it describes none.
    const fakews::ReceivedRequest logoutRequest = service->requestsTo("/auth/logout")[0];
    EXPECT_EQ(logoutRequest.header("Content-Type"), nullptr);
    EXPECT_TRUE(logoutRequest.problems.empty()) << logoutRequest.problems.front();

    // The next fetch of the service's notices (back in the foreground half a day later) asks as
    // nobody: the application's notices, not the departed account's.
    const size_t usersMeBefore = service->requestsTo("/users/me").size();
    const size_t appsMeBefore = service->requestsTo("/apps/me").size();
    auto& application = device::Application::shared();
    application.resignActive();
    application.enterBackground();
    clock->advance(12 * 3600);
    application.enterForeground();
    application.becomeActive();
    runFor(2);
    EXPECT_EQ(service->requestsTo("/apps/me").size(), appsMeBefore + 1);
    EXPECT_EQ(service->requestsTo("/users/me").size(), usersMeBefore);

    // A request rejected after the logout brings no login flow.
    service->addFault(fakews::Fault::withStatus(402));
    ZVNetworkEngine::defaultEngine()->requestAppsMeWithSuccessError([](auto) {}, [](auto) {});
    runFor(2);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(alert(), "");

    // The settings screen closes asking for the login: the start screen replaces the tabs.
    ASSERT_NO_FATAL_FAILURE(closeSettingsAskingForLogin());
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    EXPECT_FALSE(delegate->tabBarController()->presentedViewController());
    runFor(1);
    EXPECT_EQ(flow->navController()->topViewController(), flow->startViewController());
}

} // namespace
} // namespace account_test
