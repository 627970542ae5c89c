/*
 * Drives the process-wide reachability module with simulated network states and hand-posted
 * notifications, and checks the state it reports and the notifications it sends on. The fixture
 * records the name and sender of what the module posts. Since the module outlives each test, the
 * tests that count notifications clear these records first and start from the WiFi state that
 * SetUp establishes.
 */
#include "common/InternetReachabilityModule.h"

#include "support/ManualClockFixture.h"

#include "net/Reachability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The module lives for the whole process; the first test makes it (on the manual clock, so
// that the monitor polls nothing in real time).
class InternetReachabilityModuleTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        // The network is brought to WiFi and the loop run before the observers are added, so
        // changes left from an earlier state are not recorded.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        loop().runPending();
        for (const char* name : {kNotifyInternetReachable, kNotifyInternetNotReachable}) {
            observations.push_back(core::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const core::Notification& n) {
                    // Both lists grow together, so seen[i] and senders[i] describe the same
                    // notification.
                    seen.push_back(n.name);
                    senders.push_back(n.object);
                }));
        }
    }
    void TearDown() override {
        // The callbacks write into this fixture's lists, so they go before the status changes once
        // more.
        observations.clear();
        net::Reachability::setSimulatedStatus(std::nullopt);
        // Delivers the change back to the real status now, not in the middle of the next test.
        loop().runPending();
        ManualClockTest::TearDown();
    }

    std::vector<core::Observation> observations;
    std::vector<std::string> seen;
    std::vector<const void*> senders;
};

TEST_F(InternetReachabilityModuleTest, AskingWhileItStartsFindsTheSameModule) {
    // The first test of the process makes the module: an observer of its first notification
    // that asks for it (while the module is being made) gets that module, without a deadlock.
    // Repeated runs find the module made already.
    std::shared_ptr<InternetReachabilityModule> fromObserver;
    // Added before the module is first asked for, since the notification to catch is posted while
    // the module is being made.
    core::Observation o = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyInternetReachable, nullptr, [&](const core::Notification&) {
            fromObserver = InternetReachabilityModule::sharedInternetReachabilityModule();
        });
    auto module = InternetReachabilityModule::sharedInternetReachabilityModule();
    // Still empty if the module existed before this test; then only the post below fills it.
    if (fromObserver) {
        EXPECT_EQ(fromObserver, module);
    }
    // Posted in the name of the module's own monitor, this makes the module check again and
    // notify, so the observer runs whether or not the module is new.
    core::NotificationCenter::defaultCenter().post(net::kNetworkReachabilityChangedNotification,
                                                   module->internetReach().get());
    EXPECT_EQ(fromObserver, module);
}

TEST_F(InternetReachabilityModuleTest, OneModuleThatCannotBeMadeTwice) {
    auto module = InternetReachabilityModule::sharedInternetReachabilityModule();
    ASSERT_TRUE(module);
    EXPECT_EQ(InternetReachabilityModule::sharedInternetReachabilityModule(), module);
    // Neither way round the accessor yields a second module: allocating gives null and copying
    // gives the same one.
    EXPECT_EQ(InternetReachabilityModule::allocWithZone(), nullptr);
    EXPECT_EQ(module->copyWithZone(), module);
    ASSERT_TRUE(module->internetReach());
    EXPECT_TRUE(module->internetReach()->isNotifierRunning());
    EXPECT_TRUE(module->isInternetReachable());
}

TEST_F(InternetReachabilityModuleTest, NetworkOffAndOnAgain) {
    auto module = InternetReachabilityModule::sharedInternetReachabilityModule();
    seen.clear();
    senders.clear();
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    // The module learns of a simulated change when the loop runs, so each change gets a run of its
    // own before the state is read.
    loop().runPending();
    EXPECT_FALSE(module->isInternetReachable());
    net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWWAN);
    loop().runPending();
    EXPECT_TRUE(module->isInternetReachable());
    EXPECT_EQ(seen, (std::vector<std::string>{kNotifyInternetNotReachable, kNotifyInternetReachable}));
    EXPECT_EQ(senders, (std::vector<const void*>{module.get(), module.get()}));
}

TEST_F(InternetReachabilityModuleTest, EveryCheckOfItsOwnMonitorPostsAndOtherMonitorsChangeNothing) {
    auto module = InternetReachabilityModule::sharedInternetReachabilityModule();
    seen.clear();
    // A monitor of the same kind, but not the one the module holds. The module tells them apart by
    // the notification's sender.
    auto hostMonitor = net::Reachability::reachabilityForInternetConnection();
    auto& center = core::NotificationCenter::defaultCenter();

    center.post(net::kNetworkReachabilityChangedNotification, hostMonitor.get());
    EXPECT_TRUE(seen.empty());

    // The loop is not run yet, so the module can hear of this change only through the posts below.
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    center.post(net::kNetworkReachabilityChangedNotification, hostMonitor.get());
    EXPECT_TRUE(module->isInternetReachable()) << "not its monitor";
    // Its own monitor, although the state is the one it knows: posted again.
    center.post(net::kNetworkReachabilityChangedNotification, module->internetReach().get());
    center.post(net::kNetworkReachabilityChangedNotification, module->internetReach().get());
    EXPECT_FALSE(module->isInternetReachable());
    // The change itself is still waiting and is delivered now by the module's own monitor. With
    // the two posts by hand that makes three notifications.
    loop().runPending();
    EXPECT_EQ(seen, (std::vector<std::string>(3, kNotifyInternetNotReachable)));
}

} // namespace
