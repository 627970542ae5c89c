// The Leaderboard tab in the application: the landing page over the sample boards for the
// anonymous user, whose "Log in" brings the login flow back; clicked through the window, "Log in"
// takes a click only once its panel, which slides in as the tab comes, is drawn there.
#include "AppDelegateFixture.h"

#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"

#include "ui/KeyValue.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

#include "support/WindowClicks.h"

namespace {

// The Leaderboard tab's first page.
std::shared_ptr<LeaderboardOverviewViewController> landingOf(const ui::TabBarController& tabs) {
    auto tab = std::dynamic_pointer_cast<ui::NavigationController>(tabs.viewControllers().at(2));
    return tab ? std::dynamic_pointer_cast<LeaderboardOverviewViewController>(tab->viewControllers().front())
               : nullptr;
}

TEST_F(AppDelegateTest, theLeaderboardTabsLoginPanelShowsTheLoginFlow) {
    launch();
    auto tabs = delegate->tabBarController();
    ASSERT_TRUE(tabs);
    auto landing = landingOf(*tabs);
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

TEST_F(AppDelegateTest, theLeaderboardTabsLogInTakesAClickOnlyWhereItIsDrawn) {
    launch();
    auto tabs = delegate->tabBarController();
    ASSERT_TRUE(tabs);
    auto landing = landingOf(*tabs);
    ASSERT_TRUE(landing);
    auto bar = tabs->tabBar();
    const ui::Rect items = bar->convertRectToView(bar->bounds(), nullptr);
    const double width = items.width() / static_cast<double>(bar->items().size());
    testsupport::clickAt({items.x() + width * 2.5, items.midY()});
    runFor(0.1);
    ASSERT_EQ(tabs->selectedIndex(), 2);
    auto logIn =
        std::dynamic_pointer_cast<ui::View>(ui::valueForKeyPath(*landing, "loginPanelButton").asObject());
    ASSERT_TRUE(logIn);
    // Where "Log in" stands once the panel has slid in: the panel is still on its way.
    const ui::Point standsAt =
        logIn->convertPointToView({logIn->bounds().midX(), logIn->bounds().midY()}, nullptr);
    testsupport::clickAt(standsAt);
    runFor(2);
    EXPECT_EQ(delegate->window()->rootViewController(), tabs) << "Log in took a click where it was not drawn";

    testsupport::clickAt(standsAt);
    runFor(2);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController()));
}

} // namespace
