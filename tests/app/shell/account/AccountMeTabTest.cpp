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
    tap(loginFlow()->startViewController()->ltButton);
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
        loginFlow()->navController()->presentedViewController());
    ASSERT_TRUE(stack);
    auto terms = std::dynamic_pointer_cast<TermsOfServiceViewController>(stack->topViewController());
    ASSERT_TRUE(terms);
    tap(terms->acceptButton);
    auto tabs = delegate->tabBarController();
    ASSERT_EQ(delegate->window()->rootViewController(), tabs);
    tabs->dismissViewControllerAnimated(false); // the level chooser
    runFor(1);

    tabs->setSelectedIndex(3);
    runFor(1);
    auto meTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[3]);
    ASSERT_TRUE(meTab);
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
