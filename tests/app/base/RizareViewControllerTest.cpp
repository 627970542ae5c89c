// The base screen: logo and title, bar buttons, orientation, and the rewards button that
// follows the flag, the locale, the setting and the service's count.
#include "app/base/RizareViewController.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"

#include "core/Clock.h"
#include "core/DispatchQueue.h"
#include "core/Locale.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "net/Reachability.h"
#include "sdk/NumberBadgeView.h"
#include "sdk/RewardsService.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"

#include <gtest/gtest.h>

namespace {

// The shared framework manager keeps its own work on the main loop, so this fixture only puts
// a manual clock in place.
class BaseScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousClock = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        static bool created = false;
        if (!created) {
            created = true;
            // The switch fetch of a new framework manager goes to the unconfigured engine; its
            // refusal arrives off the main loop.
            ZVNetworkEngine::defaultEngine()->setCallback_queue(
                core::DispatchQueue::createSerial("test.base"));
            FrameworkManager::sharedFrameworkManager();
            core::RunLoop::main().runFor(1.0);
        }
        settings = FrameworkManager::sharedFrameworkManager()->settings();
        core::Locale::setCurrentIdentifier("en_US");
        sdk::RewardsService::shared().reset();
        sdk::RewardsService::shared().start("test-key");
        sdk::RewardsService::shared().setUnclaimedAchievementCount(3);
        setRewardsSetting(true);
    }
    void TearDown() override {
        core::Locale::setCurrentIdentifier(std::nullopt);
        sdk::RewardsService::shared().reset();
        core::setClock(previousClock);
    }

    void setRewardsSetting(bool on) {
        settings->setEnableSessionM(on);
        settings->saveToUserDefaults();
    }

    static std::shared_ptr<RizareViewController> screen(bool wantsRewards) {
        auto vc = std::make_shared<RizareViewController>();
        vc->setShowsSessionMButtonIfEnabled(wantsRewards);
        vc->loadViewIfNeeded();
        return vc;
    }

    std::shared_ptr<RizareSettings> settings;
    std::shared_ptr<core::Clock> previousClock;
};

TEST_F(BaseScreenTest, looksAndOrientation) {
    auto vc = screen(false);
    auto logo = std::dynamic_pointer_cast<ui::ImageView>(vc->navigationItem()->titleView());
    ASSERT_TRUE(logo);
    EXPECT_TRUE(logo->image());
    EXPECT_EQ(vc->preferredStatusBarStyle(), ui::StatusBarStyle::LightContent);
    EXPECT_FALSE(vc->shouldAutorotate());
    EXPECT_EQ(vc->supportedInterfaceOrientations(), 6u);
    EXPECT_EQ(vc->preferredInterfaceOrientationForPresentation(), 1);

    // A title replaces the logo for good.
    vc->setTitle("History");
    EXPECT_FALSE(vc->navigationItem()->titleView());
    EXPECT_EQ(vc->navigationItem()->title(), "History");
    settings->saveToUserDefaults();
    EXPECT_FALSE(vc->navigationItem()->titleView());

    auto item = vc->setupNavBarButtonWithTitle("Done", vc, "showSessionMView:");
    EXPECT_EQ(item->title(), "Done");
    ASSERT_TRUE(item->tintColor());
    EXPECT_EQ(*item->tintColor(), RizareViewController::accentColor());
    item->sendAction();
    EXPECT_EQ(sdk::RewardsService::shared().presentedActivities().size(), 1u);
}

TEST_F(BaseScreenTest, rewardsButtonOnlyWhereWanted) {
    // Without the flag: no button, and a left button put there before loading is cleared.
    auto plain = std::make_shared<RizareViewController>();
    plain->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::create("Edit"));
    plain->loadViewIfNeeded();
    EXPECT_FALSE(plain->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(plain->sessionMBadge());
    // Its own left button, set after loading, survives settings saves either way.
    plain->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::create("Sound"));
    setRewardsSetting(false);
    setRewardsSetting(true);
    ASSERT_TRUE(plain->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(plain->navigationItem()->leftBarButtonItem()->title(), "Sound");

    // Outside the American English locale never.
    core::Locale::setCurrentIdentifier("de_DE");
    EXPECT_FALSE(screen(true)->navigationItem()->leftBarButtonItem());
    core::Locale::setCurrentIdentifier("en_US");

    auto home = screen(true);
    auto left = home->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(left);
    ASSERT_TRUE(home->sessionMBadge());
    EXPECT_EQ(home->sessionMBadge()->value(), 3);
    EXPECT_EQ(home->sessionMBadge()->frame(), ui::Rect({25, -2}, {24, 24}));
    EXPECT_EQ(home->sessionMBadge()->superview(), left->customView());

    // The button opens the portal.
    std::static_pointer_cast<ui::Button>(left->customView())
        ->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_EQ(sdk::RewardsService::shared().presentedActivities().size(), 1u);
    EXPECT_EQ(sdk::RewardsService::shared().presentedActivities()[0],
              sdk::RewardsService::ActivityType::Portal);
}

TEST_F(BaseScreenTest, rewardsButtonFollowsSettingAndCount) {
    auto home = screen(true);
    ASSERT_TRUE(home->navigationItem()->leftBarButtonItem());

    setRewardsSetting(false);
    EXPECT_FALSE(home->navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(home->sessionMBadge());

    sdk::RewardsService::shared().setUnclaimedAchievementCount(7);
    setRewardsSetting(true);
    ASSERT_TRUE(home->navigationItem()->leftBarButtonItem());
    EXPECT_EQ(home->sessionMBadge()->value(), 7);

    sdk::RewardsService::shared().setUnclaimedAchievementCount(2);
    core::NotificationCenter::defaultCenter().post("UpdateSessionMBadgeNotification");
    EXPECT_EQ(home->sessionMBadge()->value(), 2);

    // A destroyed screen hears nothing more.
    std::weak_ptr<RizareViewController> gone = home;
    home.reset();
    EXPECT_TRUE(gone.expired());
    setRewardsSetting(false);
    core::NotificationCenter::defaultCenter().post("UpdateSessionMBadgeNotification");
}

} // namespace
