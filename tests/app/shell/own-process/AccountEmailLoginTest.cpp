// Logging in with e-mail: a wrong password told, then the account's tabs.
// A process of its own (see AccountFixture.h).
#include "app/shell/AccountFixture.h"

namespace account_test {
namespace {

TEST_F(AccountTest, anEmailLoginTellsAWrongPasswordAndThenBringsTheAccountsTabs) {
    launchApp();
    logInWith("wrong password");
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
    closeAlert();
    EXPECT_TRUE(loginFlow());
    EXPECT_TRUE(currentUser().isAnonymousUser());

    logInWith(kAnnaPassword);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_EQ(delegate->meModule()->currentUser()->globalId(), kAnnaId);
    EXPECT_TRUE(delegate->isListeningToUserAuthenticationFailure());
    EXPECT_EQ(alert(), "");
    EXPECT_FALSE(defaultsHold(kAnnaPassword));
}

} // namespace
} // namespace account_test
