/*
 * Fills the application's tab controller with four navigation stacks and puts it on the window.
 * The first call to showMainView builds the screens, hands them over in tab order, then dresses
 * their tab items and selects the workout tab; later calls only switch back to the tabs as they
 * stand. A screen whose header is absent at compile time is replaced by a plain titled one. The
 * order of the stacks, the table of icons and titles, and the index of the selected tab depend on
 * each other and must change together.
 */
#include "app/shell/RizareAppDelegate.h"

// The tab screen. Kept apart from the launch code: the tab's screens bring their own
// notification names along.
#if __has_include("app/shell/MainViewController.h")
#include "app/shell/MainViewController.h"
#define RIZARE_HAS_WORKOUT_HOME 1
#endif
#if __has_include("app/history/HistoryViewController.h")
#include "app/history/HistoryViewController.h"
#include "app/shell/HistoryPeriodStatsSharing.h"
#define RIZARE_HAS_HISTORY 1
#endif
#if __has_include("frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h")
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#define RIZARE_HAS_LEADERBOARD 1
#if __has_include("app/social/RizareSocial.h")
#include "app/social/RizareSocial.h"
// Nested in the leaderboard check because the invitation call is used only by the leaderboard
// hooks.
#define RIZARE_HAS_SOCIAL_INVITATIONS 1
#endif
#endif
#if __has_include("app/base/RizareViewController.h")
#include "app/base/RizareViewController.h"
#define RIZARE_HAS_BASE_SCREEN 1
#endif
#include "app/shell/StartUpViewController.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/me/ZVMNavigationController.h"
#include "frameworks/widgets/ViewControllers/NavigationControllerBarStyle.h"

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBarItem.h"

namespace {

// Counts from zero in the list given to setViewControllers: history 0, workout 1, leaderboard 2,
// me 3.
constexpr int kWorkoutTabIndex = 1;

// The tabs' navigation stacks: every navigation stack of the application has the light
// status bar over its dark bar.
class TabNavigationController : public ui::NavigationController {
public:
    // Makes the derived type, so the status bar override below takes effect for the stack.
    static std::shared_ptr<ui::NavigationController> create(const std::shared_ptr<ui::ViewController>& root) {
        auto controller = std::make_shared<TabNavigationController>();
        controller->pushViewController(root, false);
        return controller;
    }
    ui::StatusBarStyle preferredStatusBarStyle() const override {
        return NavigationControllerBarStyle::preferredStatusBarStyle(*this);
    }
};

std::shared_ptr<ui::ViewController> placeholderScreen(const std::string& title) {
#ifdef RIZARE_HAS_BASE_SCREEN
    auto controller = std::make_shared<RizareViewController>();
#else
    auto controller = ui::ViewController::create();
#endif
    // The view loads first, so the base screen's bar set-up runs as for every screen.
    std::shared_ptr<ui::View> view = controller->view();
    view->setBackgroundColor(ui::Color::rgb255(37, 37, 41));
    // Centred vertically with 20 points free at each side: in a view 400 wide and 800 high the
    // label starts at (20, 380) and measures 360 by 40.
    auto label = ui::Label::create(
        ui::Rect{{20, view->bounds().size.height / 2 - 20}, {view->bounds().size.width - 40, 40}});
    // The side gaps stay fixed while the width stretches, and the flexible top and bottom margins
    // keep the label in the middle when the view is resized.
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin |
                               ui::Autoresizing::FlexibleBottomMargin);
    label->setText(title);
    label->setTextColor(ui::Color::rgb255(250, 250, 250));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFont(17));
    view->addSubview(label);
    return controller;
}

#ifdef RIZARE_HAS_LEADERBOARD
// What the leaderboard screens ask of the application; the rest falls back to their defaults.
LeaderboardScreenHooks leaderboardHooks() {
    LeaderboardScreenHooks hooks;
    // Looks the delegate up at the time of the call and captures nothing, so the stored hook
    // neither keeps a delegate alive nor refers to an old one.
    hooks.showLoginView = [] {
        if (auto app = RizareAppDelegate::sharedAppDelegate()) app->showLoginView();
    };
#ifdef RIZARE_HAS_SOCIAL_INVITATIONS
    hooks.inviteFacebookFriends = [](const std::shared_ptr<ui::ViewController>& presenter) {
        RizareSocial::inviteFacebookFriendsFromViewControllerCompletion(presenter, nullptr);
    };
#endif
    return hooks;
}
#endif

} // namespace

void RizareAppDelegate::showMainView() {
    _startUpViewController.reset();
    // Has to leave _tabBarController set, because the code below uses it without another check.
    if (!_tabBarController) loadMainWindow();
    // The flag, not the controller, decides whether the tabs are built: a new tab controller stays
    // empty unless the flag is cleared with it.
    if (!_didSetupTabBar) {
#ifdef RIZARE_HAS_HISTORY
        auto historyScreen = HistoryViewController::loadFromNib();
        // Asked on every reload, so the screen follows a replaced store.
        historyScreen->setDatabaseProvider([]() -> std::shared_ptr<RizareDatabase> {
            auto app = RizareAppDelegate::sharedAppDelegate();
            return app ? app->database() : nullptr;
        });
        historyScreen->setSharing(std::make_shared<HistoryPeriodStatsSharing>());
        std::shared_ptr<ui::ViewController> history = historyScreen;
#else
        std::shared_ptr<ui::ViewController> history =
            placeholderScreen(localized("History", "History (Tab bar button)"));
#endif
#ifdef RIZARE_HAS_WORKOUT_HOME
        // Kept as a member because the orientation answer casts it to MainViewController; with a
        // placeholder that cast gives null and the answer is portrait.
        _mainController = MainViewController::loadFromNib();
#else
        _mainController = placeholderScreen(localized("Workout", "Workout"));
#endif
#ifdef RIZARE_HAS_LEADERBOARD
        // Set before the leaderboard screen is loaded, so the hooks are in place for whatever it
        // asks from then on.
        LeaderboardBaseViewController::setHooks(leaderboardHooks());
        std::shared_ptr<ui::ViewController> leaderboard = LeaderboardOverviewViewController::loadFromNib();
#else
        std::shared_ptr<ui::ViewController> leaderboard =
            placeholderScreen(localized("Leaderboard", "Leaderboard"));
#endif
        // The module supplies a whole navigation stack, so this one goes into the tabs unwrapped.
        // Without a module, or when it returns null, a placeholder gets a stack of its own.
        std::shared_ptr<ui::NavigationController> me =
            _meModule ? _meModule->meDashboardViewController() : nullptr;
        if (!me)
            me = TabNavigationController::create(placeholderScreen(localized("Me", "Me (Tab bar button)")));
        _tabBarController->setViewControllers({TabNavigationController::create(history),
                                               TabNavigationController::create(_mainController),
                                               TabNavigationController::create(leaderboard), me});
        if (auto item = me->navigationBar()->topItem())
            item->setTitleView(ui::ImageView::create(ui::Image::named("navbar_logo")));
        // Must follow setViewControllers, since it reads the controllers back from the tab
        // controller.
        setupTabBarIconsAndLabels();
        _tabBarController->setSelectedIndex(kWorkoutTabIndex);
        _didSetupTabBar = true;
    }
    switchToViewController(_tabBarController);
}

void RizareAppDelegate::setupTabBarIconsAndLabels() {
    struct Tab {
        const char* selected;
        const char* unselected;
        std::string title;
    };
    const Tab tabs[] = {
        {"tabbar_history_highlighted", "tabbar_history", localized("History", "History (Tab bar button)")},
        {"tabbar_workout_highlighted", "tabbar_workout", localized("Workout", "Workout")},
        {"tabbar_leaderboard_highlighted", "tabbar_leaderboard", localized("Leaderboard", "Leaderboard")},
        {"tabbar_me_highlighted", "tabbar_me", localized("Me", "Me (Tab bar button)")},
    };
    const auto& controllers = _tabBarController->viewControllers();
    // Stops at the shorter of the two lists, so a controller beyond the table keeps the item it
    // has.
    for (size_t i = 0; i < controllers.size() && i < std::size(tabs); ++i) {
        auto item = controllers[i]->tabBarItem();
        item->setFinishedSelectedImage(ui::Image::named(tabs[i].selected),
                                       ui::Image::named(tabs[i].unselected));
        item->setTitle(tabs[i].title);
    }
    // The items were changed after the tab controller had received its stacks, so it is told about
    // the new images and titles.
    _tabBarController->childTabBarItemsDidChange();
}
