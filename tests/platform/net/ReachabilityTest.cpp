#include "net/Reachability.h"

#include "core/NotificationCenter.h"
#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override { net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi); }
    void TearDown() override {
        net::Reachability::setSimulatedStatus(std::nullopt);
        core::RunLoop::main().runPending();
    }
};

TEST_F(ReachabilityTest, ChangesArePostedOnMainWithTheStartedMonitorAsObject) {
    auto watched = net::Reachability::reachabilityForInternetConnection();
    auto quiet = net::Reachability::reachabilityForInternetConnection(); // notifier never started
    ASSERT_TRUE(watched->startNotifier());
    std::vector<std::pair<const void*, net::NetworkStatus>> seen;
    core::Observation observation = core::NotificationCenter::defaultCenter().addObserver(
        net::kNetworkReachabilityChangedNotification, nullptr, [&](const core::Notification& n) {
            EXPECT_TRUE(core::RunLoop::isMainThread());
            seen.emplace_back(n.object, n.objectAs<net::Reachability>()->currentReachabilityStatus());
        });

    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    EXPECT_TRUE(seen.empty()) << "posted later, from the run loop";
    core::RunLoop::main().runPending();
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable); // no change, no post
    core::RunLoop::main().runPending();
    EXPECT_FALSE(quiet->isReachable());
    net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWWAN);
    core::RunLoop::main().runPending();

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0],
              std::make_pair(static_cast<const void*>(watched.get()), net::NetworkStatus::NotReachable));
    EXPECT_EQ(seen[1],
              std::make_pair(static_cast<const void*>(watched.get()), net::NetworkStatus::ReachableViaWWAN));

    watched->stopNotifier();
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    core::RunLoop::main().runPending();
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
