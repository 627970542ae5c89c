// A stored login the web service rejects: the login flow and its alert, once; postponing then
// leaves the account behind.
#include "app/shell/AccountFixture.h"

namespace account_test {
namespace {

using AccountRejectedLoginTest = AccountTest;

// The account's password changed elsewhere: the first request of the sync is rejected (402).
// The login flow fades in and says why, once; the account and its data stay.
TEST_F(AccountRejectedLoginTest, aRejectedStoredLoginBringsTheLoginFlowAndItsAlertOnce) {
    storeLoggedInAccount("old password");
    launchApp();
    runFor(3);
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    EXPECT_EQ(alert(), "Incorrect email or password. | "
                       "It seems that your password/email has changed. Please login again.");
    closeAlert();
    runFor(5);
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(loginFlow(), flow);
    // Not logged out: the account's user is still current, the handler still there.
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_EQ(delegate->meModule()->currentUser()->globalId(), kAnnaId);
    EXPECT_TRUE(delegate->isListeningToUserAuthenticationFailure());

    // "Remind Me Later" leaves the account behind: no rejection of it shows the flow again.
    tap(flow->startViewController()->ltButton);
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(flow->navController()->presentedViewController());
    ASSERT_TRUE(stack);
    tap(std::dynamic_pointer_cast<TermsOfServiceViewController>(stack->topViewController())->acceptButton);
    runFor(1);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_TRUE(currentUser().isAnonymousUser());
    EXPECT_FALSE(delegate->isListeningToUserAuthenticationFailure());
}

} // namespace
} // namespace account_test
