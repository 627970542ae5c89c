// An application started without a network: the Leaderboard tab says so, and once the network
// is back it loads the boards by itself, without the user doing anything.
// A process of its own (see LinkedAppFixture.h).
#include "app/shell/LinkedAppFixture.h"

#include "fakes/webservice/LeaderboardCalls.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/widgets/Views/LoadingView.h"

#include "net/Reachability.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace {

class ReachabilityLaunchTest : public LinkedAppTest {
protected:
    void TearDown() override {
        if (repeatSkipped()) return;
        net::Reachability::setSimulatedStatus(std::nullopt);
        LinkedAppTest::TearDown();
    }

    std::shared_ptr<LeaderboardOverviewViewController> leaderboardTab() const {
        auto tabs = delegate->tabBarController();
        auto tab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(2));
        return tab ? std::dynamic_pointer_cast<LeaderboardOverviewViewController>(
                         tab->viewControllers().front())
                   : nullptr;
    }
    size_t landingPageRequests() const {
        size_t count = 0;
        for (const auto& request : service->requests())
            if (request.call.ends_with("/landingPage")) ++count;
        return count;
    }
};

TEST_F(ReachabilityLaunchTest, theLeaderboardTabLeavesItsNoConnectionStateWhenTheNetworkComesBack) {
    fakews::addLeaderboardCalls(*service);
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    launchLoggedIn();

    auto landing = leaderboardTab();
    ASSERT_TRUE(landing);
    delegate->tabBarController()->setSelectedIndex(2);
    runFor(1);
    ASSERT_TRUE(landing->loadingView());
    EXPECT_EQ(landing->loadingView()->state(), LoadingView::kStateNoConnection);
    EXPECT_FALSE(landing->landingPage());
    EXPECT_EQ(landingPageRequests(), 0u);

    // The network comes back; time passes, nobody touches the screen.
    net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
    runFor(1);
    waitFor([&] { return landing->landingPage() != nullptr; }, "the boards to load");
    EXPECT_EQ(landing->loadingView()->state(), LoadingView::kStateIdle);
    EXPECT_FALSE(landing->overallTableView()->isHidden());
    EXPECT_GE(landingPageRequests(), 1u);
}

} // namespace
