// Launch: the start-up screen, then the tab screen with the Workout tab selected.
#include "AppDelegateFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/StartUpViewController.h"
#include "core/Locale.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "device/Device.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "sdk/RewardsService.h"
#include "store/Context.h"
#include "ui/Appearance.h"
#include "ui/NavigationBar.h"

#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST_F(AppDelegateTest, firstLaunchShowsTheStartUpScreenThenTheLoginFlowThenTheTabsWithWorkoutSelected) {
    int finished = 0;
    core::Observation observation = core::NotificationCenter::defaultCenter().addObserver(
        StartUpViewDidFinishNotification, nullptr, [&](const core::Notification&) { ++finished; });
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    EXPECT_EQ(RizareAppDelegate::sharedAppDelegate(), delegate);
    EXPECT_EQ(app(), delegate);
    ASSERT_TRUE(delegate->window());
    auto startUp = delegate->startUpViewController();
    ASSERT_TRUE(startUp);
    EXPECT_EQ(delegate->window()->rootViewController(), startUp);
    EXPECT_TRUE(startUp->prefersStatusBarHidden());

    runFor(0.5);
    EXPECT_FALSE(startUp->animationFinished());
    EXPECT_EQ(delegate->window()->rootViewController(), startUp);
    runFor(0.6);
    EXPECT_TRUE(startUp->animationFinished());

    // Nobody has logged in yet: the login flow comes instead of the tabs; postponed, the tabs.
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController()));
    EXPECT_FALSE(delegate->didSetupTabBar());
    postponeLogin();
    // Without a level the level chooser comes over the tabs; this test looks at the tabs.
    ASSERT_TRUE(delegate->tabBarController()->presentedViewController());
    EXPECT_EQ(delegate->tabBarController()->presentedViewController()->className(), "LevelViewController");
    delegate->tabBarController()->dismissViewControllerAnimated(false);
    runFor(1);

    auto tabs = delegate->tabBarController();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(delegate->window()->rootViewController(), tabs);
    EXPECT_FALSE(delegate->startUpViewController());
    EXPECT_TRUE(delegate->didSetupTabBar());
    ASSERT_EQ(tabs->viewControllers().size(), 4u);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    const char* titles[] = {"History", "Workout", "Leaderboard", "Me"};
    const char* images[] = {"tabbar_history", "tabbar_workout", "tabbar_leaderboard", "tabbar_me"};
    for (size_t i = 0; i < 4; ++i) {
        auto item = tabs->viewControllers()[i]->tabBarItem();
        EXPECT_EQ(item->title(), titles[i]);
        EXPECT_EQ(item->finishedUnselectedImage(), ui::Image::named(images[i])) << images[i];
        EXPECT_EQ(item->finishedSelectedImage(), ui::Image::named(std::string(images[i]) + "_highlighted"));
        EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[i]));
    }
    auto workoutTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[1]);
    EXPECT_EQ(workoutTab->viewControllers().front(), delegate->mainController());

    // A fresh install has the anonymous user and nothing to sync.
    const UserEntity& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user.isAnonymousUser());
    EXPECT_EQ(delegate->syncSessionsCount(), 0);
    EXPECT_EQ(delegate->database()->allVoices().size(), 5u);
    EXPECT_FALSE(LocalizedExercisePlural().empty());
    EXPECT_GE(ZVStyleSheet::globalStyleSheet()->stylesDict().size(), 15u);

    // Showing the main view again neither rebuilds nor reselects the tabs.
    auto controllers = tabs->viewControllers();
    tabs->setSelectedIndex(0);
    delegate->switchToViewController(ui::ViewController::create());
    delegate->showMainView();
    EXPECT_EQ(delegate->window()->rootViewController(), tabs);
    EXPECT_EQ(tabs->viewControllers(), controllers);
    EXPECT_EQ(tabs->selectedIndex(), 0);

    // The start-up animation runs once, even when the screen shows again.
    startUp->viewWillAppear(false);
    startUp->viewDidAppear(false);
    runFor(1.5);
    EXPECT_EQ(finished, 1);
}

// Without a configuration, each line on a value it lacks says what the run goes without
// ("The social network is off: no \"facebook.appId\" in ..."), whichever part of the launch
// reads the value first.
TEST_F(AppDelegateTest, eachConfigurationLineOfALaunchSaysWhatIsOff) {
    core::LogCapture log;
    launch();
    runFor(10);
    const std::regex whole(R"(Config: [A-Z][^:]* (is|are) off: no "[A-Za-z.]+"( or "[A-Za-z.]+")* in .+)");
    std::vector<std::string> said;
    for (const std::string& line : log.lines())
        if (line.rfind("Config: ", 0) == 0) said.push_back(line);
    for (const std::string& line : said)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
    for (const char* key : {"\"facebook.appId\"", "\"webservice.appSecret\"", "\"analytics.key\""})
        EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                [&](const std::string& line) { return line.find(key) != std::string::npos; }))
            << key << " in none of: " << ::testing::PrintToString(said);
}

} // namespace

namespace {

// The voices table holds the five built-in voices after every launch: other counts are
// rebuilt, exactly five are left alone.
TEST_F(AppDelegateTest, aVoiceTableOfOtherThanFiveIsRebuiltAtLaunch) {
    launch();
    auto voices = delegate->database()->allVoices();
    ASSERT_EQ(voices.size(), 5u);
    for (size_t keep : {4u, 6u}) {
        std::vector<std::shared_ptr<Voice>> changed(voices.begin(),
                                                    voices.begin() + std::min<size_t>(keep, 5));
        if (keep == 6) changed.push_back(std::make_shared<Voice>(*voices.front()));
        ASSERT_TRUE(delegate->deleteAllInstancesOfEntity("VoiceEntity"));
        ASSERT_TRUE(delegate->database()->insertVoices(changed));
        ASSERT_EQ(delegate->database()->allVoices().size(), keep);

        // The next launch over the same store.
        newApplication();
        launch();
        EXPECT_EQ(delegate->database()->allVoices().size(), 5u) << keep;
    }
}

} // namespace

namespace {

// The bars' look by platform version: tinted bars from version 7 on, stretched images before.
TEST_F(AppDelegateTest, barsAreTintedFromVersionSevenAndUseStretchedImagesBefore) {
    device::Device& device = device::Device::current();
    const device::DeviceProfile original = device.profile();
    struct Case {
        const char* version;
        bool tinted;
    };
    for (Case c : {Case{"7.1", true}, Case{"6.1", false}}) {
        ui::Appearance::reset();
        device::DeviceProfile profile = original;
        profile.systemVersion = c.version;
        device.setProfile(profile);
        delegate->customizeAppearance();
        auto bar = ui::NavigationController::create(ui::ViewController::create())->navigationBar();
        EXPECT_EQ(bar->barTintColor().has_value(), c.tinted) << c.version;
        auto background = bar->backgroundImageForBarMetrics(ui::BarMetrics::Default);
        ASSERT_TRUE(background) << c.version;
        // navbar_slice_64 for the tall bar from version 7 on, navbar_slice before.
        EXPECT_EQ(background->size().height, c.tinted ? 64 : 44) << c.version;
    }
    device.setProfile(original);
    ui::Appearance::reset();
}

} // namespace

namespace {

// With the rewards switch on (where the service exists), its news of the user refreshes the
// screens' rewards badge.
TEST_F(AppDelegateTest, theRewardsServiceStartsWhereAvailableAndItsNewsReachTheScreens) {
    core::Locale::setCurrentIdentifier(std::string("en_US"));
    core::Config::shared().setValue("rewards.appKey",
                                    core::Value("0123456789abcdef0123456789abcdef01234567"));
    sdk::RewardsService::shared().reset();
    auto settings = FrameworkManager::sharedFrameworkManager()->settings();
    settings->setEnableSessionM(true);
    int badgeUpdates = 0;
    core::Observation observation = core::NotificationCenter::defaultCenter().addObserver(
        UpdateSessionMBadgeNotification, nullptr, [&](const core::Notification&) { ++badgeUpdates; });

    launch();
    EXPECT_TRUE(sdk::RewardsService::shared().isStarted());
    sdk::RewardsService::shared().setUnclaimedAchievementCount(3);
    EXPECT_EQ(badgeUpdates, 1);

    settings->setEnableSessionM(false);
    sdk::RewardsService::shared().reset();
    core::Locale::setCurrentIdentifier(std::nullopt);
}

} // namespace
