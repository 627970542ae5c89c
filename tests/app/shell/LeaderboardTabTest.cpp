// The Leaderboard tab in the application: the landing page over the sample boards for the
// anonymous user, whose "Log in" brings the login flow back.
#include "AppDelegateFixture.h"

#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"

#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace {

TEST_F(AppDelegateTest, theLeaderboardTabsLoginPanelShowsTheLoginFlow) {
    launch();
    auto tabs = delegate->tabBarController();
    ASSERT_TRUE(tabs);
    auto tab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(2));
    ASSERT_TRUE(tab);
    auto landing =
        std::dynamic_pointer_cast<LeaderboardOverviewViewController>(tab->viewControllers().front());
    ASSERT_TRUE(landing);
    tabs->setSelectedIndex(2);
    runFor(1);
    EXPECT_TRUE(landing->showDummyData());
    ASSERT_TRUE(landing->overlayView());
    EXPECT_TRUE(landing->overlayView()->superview());

    landing->logIn(nullptr);
    runFor(0.4);
    EXPECT_EQ(delegate->window()->rootViewController(), tabs) << "the panel leaves first";
    runFor(1.5);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController()));
}

} // namespace
