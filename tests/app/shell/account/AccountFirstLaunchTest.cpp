// A first launch: the login flow instead of the tabs, postponed through the terms.
#include "app/shell/AccountFixture.h"

namespace account_test {
namespace {

using AccountFirstLaunchTest = AccountTest;

TEST_F(AccountFirstLaunchTest, aFirstLaunchGoesFromTheStartScreenThroughTheTermsToTheTabs) {
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    driver = std::make_unique<ui::AutomationDriver>(delegate->window());
    runFor(1.1);
    // The login flow fades in over the start-up screen.
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    EXPECT_FALSE(delegate->didSetupTabBar());
    runFor(1);
    EXPECT_EQ(flow->navController()->topViewController(), flow->startViewController());
    EXPECT_FALSE(delegate->isListeningToUserAuthenticationFailure());

    tap(flow->startViewController()->ltButton);
    auto stack =
        std::dynamic_pointer_cast<ui::NavigationController>(flow->navController()->presentedViewController());
    ASSERT_TRUE(stack);
    auto terms = std::dynamic_pointer_cast<TermsOfServiceViewController>(stack->topViewController());
    ASSERT_TRUE(terms);
    runFor(1);
    EXPECT_TRUE(terms->isShowingPackagedPage()); // no portal configured here
    tap(terms->acceptButton);
    runFor(1);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_TRUE(currentUser().isAnonymousUser());
    EXPECT_TRUE(TermsOfServiceViewController::acceptedTermsOfService());
    // A user without a level gets the level chooser over the tabs.
    ASSERT_TRUE(delegate->tabBarController()->presentedViewController());
    EXPECT_EQ(delegate->tabBarController()->presentedViewController()->className(), "LevelViewController");
    EXPECT_FALSE(delegate->isListeningToUserAuthenticationFailure());
    EXPECT_TRUE(service->requestsTo("/runsessions/uploadManual").empty());
}

} // namespace
} // namespace account_test
