// The Me tab of a user who put the login off: the not-logged-in screen, whose button brings the
// login flow; after the login the tab is the account's Me screen.
#include "app/shell/AccountFixture.h"

#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "ui/Label.h"

namespace account_test {
namespace {

using AccountMeTabTest = AccountTest;

TEST_F(AccountMeTabTest, theMeTabOfAnAnonymousUserLeadsToTheLoginAndThenShowsTheAccount) {
    launchApp();
    // Later: through the terms to the tabs, without an account.
    ASSERT_TRUE(loginFlow());
    auto terms = termsOfLater();
    ASSERT_TRUE(terms);
    std::shared_ptr<ui::NavigationController> meTab;
    ASSERT_NO_FATAL_FAILURE(acceptTermsAndOpenMeTab(terms, meTab));
    auto notLoggedIn = std::dynamic_pointer_cast<ZVMNotLoggedInViewController>(meTab->topViewController());
    ASSERT_TRUE(notLoggedIn);
    EXPECT_EQ(notLoggedIn->titleLabel()->text(), "You are not logged in");

    tap(notLoggedIn->loginOrSingupButton());
    ASSERT_TRUE(loginFlow()) << "the button brings the login flow";
    logInWith(kAnnaPassword);
    ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));

    auto me = std::dynamic_pointer_cast<ZVMeViewController>(meTab->topViewController());
    ASSERT_TRUE(me) << "the Me tab shows the account";
    EXPECT_EQ(meTab->viewControllers().size(), 1u);
    EXPECT_EQ(me->nameLabel()->text(), "Anna Berg");
}

} // namespace
} // namespace account_test
