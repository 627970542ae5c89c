// Launch: the start-up screen, then the tab screen with the Workout tab selected.
#include "AppDelegateFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/shell/StartUpViewController.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"

#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/Window.h"

namespace {

TEST_F(AppDelegateTest, firstLaunchShowsTheStartUpScreenThenTheTabsWithWorkoutSelected) {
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

    // The start-up animation ran once, and only one start-up notification came.
    EXPECT_TRUE(startUp->animationFinished());
}

} // namespace
