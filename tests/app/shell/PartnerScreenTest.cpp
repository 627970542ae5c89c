// The partner link screen as the application shows it: its three states on a phone and a
// tablet, in English and German, its button without an account, and its Done wherever the
// fitness diary's application finds the window.
#include "HomeFixture.h"

#include "app/partner/MyFitnessPalHandler.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"

#include "core/Locale.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TableView.h"
#include "ui/internal/BarSupport.h"

#include "app/shell/SettingsViewController.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "frameworks/me-area/login/ZVLoginStartViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"
#include "support/PictureFolder.h"

#include <filesystem>
#include <tuple>

namespace {

class PartnerScreenTest : public HomeTest {
protected:
    void TearDown() override {
        HomeTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        UI::setupDefaultUIFont();
        ui::Image::clearCache();
    }
    std::shared_ptr<MyFitnessPalViewController> show() {
        delegate->showMyFitnessPalConnectScreen();
        runFor(1);
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->window()->rootViewController()->presentedViewController());
        return navigation
                   ? std::dynamic_pointer_cast<MyFitnessPalViewController>(navigation->topViewController())
                   : nullptr;
    }
};

TEST_F(PartnerScreenTest, withoutAnAccountTheButtonLogsInAndAsksNothing) {
    auto screen = show();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::NotLoggedIn);
    EXPECT_EQ(screen->titleLabel()->text(), "Not logged in with zelvor");
    EXPECT_EQ(screen->connectButton()->titleForState(ui::ControlState::Normal), "Login");
    int requests = 0;
    auto a = core::NotificationCenter::defaultCenter().addObserver(
        MyFitnessPalRequestConnectNotification, nullptr, [&](const core::Notification&) { ++requests; });
    auto b = core::NotificationCenter::defaultCenter().addObserver(
        MyFitnessPalRequestDisconnectNotification, nullptr, [&](const core::Notification&) { ++requests; });
    ASSERT_TRUE(driver->tap(screen->connectButton()));
    runFor(1);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController()));
    // The button and the indicator follow the description, however long it is.
    for (int state : {0, 1, 2}) {
        screen->switchToViewState(state);
        const ui::Rect description = screen->descriptionLabel()->frame();
        EXPECT_DOUBLE_EQ(screen->connectButton()->frame().origin.y,
                         description.origin.y + description.size.height + 20);
        EXPECT_DOUBLE_EQ(screen->activityIndicator()->frame().origin.y,
                         screen->connectButton()->frame().origin.y +
                             screen->connectButton()->frame().size.height + 10);
    }
}

struct Picture {
    const char* name;
    device::DeviceProfile device;
    const char* language;
};

class PartnerScreenPictureTest : public PartnerScreenTest, public ::testing::WithParamInterface<Picture> {
protected:
    device::DeviceProfile profile() const override { return GetParam().device; }
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
        UI::setupDefaultUIFont();
        PartnerScreenTest::SetUp();
    }
};

TEST_P(PartnerScreenPictureTest, eachState) {
    auto screen = show();
    ASSERT_TRUE(screen);
    for (int state : {0, 1, 2}) {
        screen->switchToViewState(state);
        runFor(0.5);
        screenshot(std::string("partner-") + GetParam().name + "-" + std::to_string(state));
        // Nothing of the texts is cut: the title in its line, the button's title in the button.
        EXPECT_LE(screen->descriptionLabel()->frame().size.height, 200);
        EXPECT_GE(screen->connectButton()->titleLabel()->actualFontSize(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Partner, PartnerScreenPictureTest,
                         ::testing::Values(Picture{"phone", device::DeviceProfile::phone(), "en"},
                                           Picture{"tablet", device::DeviceProfile::tablet(), "en"},
                                           Picture{"phone_de", device::DeviceProfile::phone(), "de"},
                                           Picture{"tablet_de", device::DeviceProfile::tablet(), "de"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fitness diary's application opens this one wherever the person is: the partner screen
// comes, and its Done brings back the screen the person was on, which still answers taps.
class PartnerDoneTest;

struct Place {
    const char* name;
    // Puts the window where the URL finds it.
    void (PartnerDoneTest::*arrive)();
    // The screen Done returns to, as known once arrived.
    std::shared_ptr<ui::ViewController> (PartnerDoneTest::*landing)() const;
    // Something the person does next on that screen, and what it brings.
    void (PartnerDoneTest::*useIt)();
};

class PartnerDoneTest : public AppDelegateTest,
                        public ::testing::WithParamInterface<std::tuple<Place, const char*>> {
public:
    static constexpr char kOpenedByThePartner[] = "mfpzelvorrizare://open";

    // ---- the places ----
    void startScreen() { launchOnLoginFlow(); }
    void emailLoginForm() {
        launchOnLoginFlow();
        tap(loginFlow()->startViewController()->lgButton);
        ASSERT_EQ(front(), loginFlow()->loginViewController());
    }
    // "Remind Me Later" and a level chosen: the tabs without an account.
    void tabs() {
        launchOnLoginFlow();
        postponeLogin();
        auto chooser = std::dynamic_pointer_cast<LevelViewController>(
            delegate->tabBarController()->presentedViewController());
        ASSERT_TRUE(chooser);
        tap(chooser->levelButtons().front()->button());
        ASSERT_FALSE(delegate->tabBarController()->presentedViewController());
    }
    // The Me tab's settings button.
    void settingsOverTabs() {
        tabs();
        tapTab(3);
        tap(viewOfBarItem(delegate->meModule()->settingsButton()));
        ASSERT_TRUE(std::dynamic_pointer_cast<SettingsViewController>(front()));
    }
    // SESSION / RECORD on the tabs, and a dozen sit-ups counted.
    void workout() {
        tabs();
        auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
        user.setTutorialShown(true);
        ASSERT_TRUE(delegate->database()->save());
        device::SitUpParameters sitUps;
        sitUps.count = 12;
        sitUps.leadIn = 2.0;
        sitUps.orientation = device::kOrientationLandscapeLeft;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(sitUps));
        device::MotionSource::useTrace(trace, device::MotionSource::Start::OnCue);
        tap(home()->startWorkoutButton());
        runFor(4 + trace->duration() + 1);
        auto screen = std::dynamic_pointer_cast<WorkoutViewController>(front());
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->workout()->totalRepetitions(), 12);
    }
    // SESSION / RECORD on the tabs, in its first count-down: nothing counted yet.
    void countDownOfAWorkout() {
        tabs();
        auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
        user.setTutorialShown(true);
        ASSERT_TRUE(delegate->database()->save());
        tap(home()->startWorkoutButton());
        auto screen = std::dynamic_pointer_cast<WorkoutViewController>(front());
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->workout()->totalRepetitions(), 0);
    }
    // A dozen sit-ups, Stop & Save, and the summary up.
    void summaryOfAWorkout() {
        workout();
        auto screen = std::dynamic_pointer_cast<WorkoutViewController>(front());
        ASSERT_TRUE(screen);
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                       screen->unlockSliderView().get());
        runFor(2);
        ASSERT_TRUE(std::dynamic_pointer_cast<SessionSummaryViewController>(front()));
    }
    // The settings' user row: logged out, the login flow in place of the tabs.
    void afterLogOut() {
        settingsOverTabs();
        auto settings = std::dynamic_pointer_cast<SettingsViewController>(front());
        ASSERT_TRUE(settings);
        tap(settings->tableView()->cellForRowAtIndexPath({2, 0}));
        runFor(1);
        ASSERT_TRUE(loginFlow());
        ASSERT_EQ(front(), loginFlow()->startViewController());
    }
    // The settings' row of the fitness diary: the partner screen inside the settings.
    void partnerRowOfTheSettings() {
        settingsOverTabs();
        auto settings = std::dynamic_pointer_cast<SettingsViewController>(front());
        ASSERT_TRUE(settings);
        settings->tableView()->scrollToRowAtIndexPath({2, 1}, ui::TableViewScrollPosition::Middle, false);
        tap(settings->tableView()->cellForRowAtIndexPath({2, 1}));
        ASSERT_TRUE(partnerScreen());
    }
    // The URL is the one the window was started with: the partner screen comes over the flow's
    // start screen (not over the flow before its screens are up, which they would then wait on).
    void startedByTheURL() {
        launchOnLoginFlow(kOpenedByThePartner);
        auto screen = partnerScreen();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->navigationController()->presentingViewController(), loginFlow()->navController());
    }

    // ---- where Done returns ----
    std::shared_ptr<ui::ViewController> sameScreen() const { return front(); }
    std::shared_ptr<ui::ViewController> theFlowsStartScreen() const {
        return loginFlow() ? loginFlow()->startViewController() : nullptr;
    }

    // ---- the person goes on ----
    void logInByEmail() {
        tap(loginFlow()->startViewController()->lgButton);
        EXPECT_EQ(front(), loginFlow()->loginViewController());
    }
    void backToTheStartScreen() {
        tap(loginFlow()->previousButton);
        EXPECT_EQ(front(), loginFlow()->startViewController());
    }
    void historyTab() {
        tapTab(0);
        EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 0);
    }
    void closeTheSettings() {
        auto settings = std::dynamic_pointer_cast<SettingsViewController>(front());
        ASSERT_TRUE(settings);
        tap(viewOfBarItem(settings->navigationItem()->rightBarButtonItem()));
        EXPECT_EQ(front(), meTabScreen());
    }
    // Stop & Save: the workout, counted also while the partner screen was in front, is stored.
    void stopAndSave() {
        auto screen = std::dynamic_pointer_cast<WorkoutViewController>(front());
        ASSERT_TRUE(screen);
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                       screen->unlockSliderView().get());
        runFor(2);
        auto stored = delegate->database()->workoutsForUser(
            FrameworkManager::sharedFrameworkManager()->currentUserEntity());
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.back().totalRepetitions(), 12);
    }
    void settingsAgain() {
        tap(viewOfBarItem(delegate->meModule()->settingsButton()));
        EXPECT_TRUE(std::dynamic_pointer_cast<SettingsViewController>(front()));
    }
    void settingsOfTheMeTab() {
        tapTab(3);
        settingsAgain();
    }
    // The diary's application opens this one once more, and then the person logs in.
    void openedAgainThenLogInByEmail() {
        auto before = front();
        openFromThePartner();
        ASSERT_NO_FATAL_FAILURE(done());
        EXPECT_EQ(front(), before);
        logInByEmail();
    }

protected:
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{language()});
        UI::setupDefaultUIFont();
        AppDelegateTest::SetUp();
    }
    void TearDown() override {
        driver.reset();
        device::MotionSource::useNone();
        AppDelegateTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        UI::setupDefaultUIFont();
        ui::Image::clearCache();
    }
    const Place& place() const { return std::get<0>(GetParam()); }
    const char* language() const { return std::get<1>(GetParam()); }

    // A launch on a fresh data folder, as the rizare executable makes it (with the URL it was
    // started with): the start-up screen gives way to the login flow.
    void launchOnLoginFlow(const std::optional<std::string>& url = std::nullopt) {
        device::LaunchOptions options;
        options.url = url;
        ASSERT_TRUE(device::Application::shared().finishLaunching(options));
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
        if (url) device::Application::shared().receiveURL(*url);
        device::Application::shared().becomeActive();
        runFor(2.5);
        ASSERT_TRUE(loginFlow());
    }
    // Another program hands the URL over, as to the running window.
    void openFromThePartner() {
        EXPECT_TRUE(device::Application::shared().bringForwardWithURL(kOpenedByThePartner));
        runFor(1);
    }
    void done() {
        auto screen = partnerScreen();
        ASSERT_TRUE(screen);
        tap(viewOfBarItem(screen->navigationItem()->leftBarButtonItem()));
    }

    std::shared_ptr<ZVLoginModuleViewController> loginFlow() const {
        return std::dynamic_pointer_cast<ZVLoginModuleViewController>(
            delegate->window()->rootViewController());
    }
    // The screen in front: the top of the stack or the tab that the window shows over the rest.
    std::shared_ptr<ui::ViewController> front() const {
        auto top = delegate->window()->topViewController();
        if (auto tabBar = std::dynamic_pointer_cast<ui::TabBarController>(top))
            top = tabBar->selectedViewController();
        if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(top))
            top = stack->topViewController();
        return top;
    }
    std::shared_ptr<ui::ViewController> meTabScreen() const {
        auto tab = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->viewControllers()[3]);
        return tab ? tab->topViewController() : nullptr;
    }
    std::shared_ptr<MainViewController> home() const {
        return std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    }
    std::shared_ptr<MyFitnessPalViewController> partnerScreen() const {
        return std::dynamic_pointer_cast<MyFitnessPalViewController>(front());
    }
    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        ASSERT_TRUE(driver->tap(view)) << driver->dump();
        runFor(1);
    }
    // The button a navigation bar in the window shows for one of its items.
    std::shared_ptr<ui::View> viewOfBarItem(const std::shared_ptr<ui::BarButtonItem>& item) const {
        auto views = driver->findAll([&](const ui::View& v) {
            auto* button = dynamic_cast<const ui::BarButton*>(&v);
            return button && button->item() == item;
        });
        return views.empty() ? nullptr : views.front();
    }
    void tapTab(int index) {
        auto tabBar = delegate->tabBarController();
        tap(tabBar->tabBar()->buttonForItem(
            *tabBar->viewControllers()[static_cast<size_t>(index)]->tabBarItem()));
    }
    void picture(const std::string& step) {
        const std::filesystem::path dir = testsupport::pictureFolder("ui/partner");
        const std::string name = std::string(place().name) + "-" + language() + "-" + step + ".png";
        EXPECT_TRUE(driver->screenshot((dir / name).string(), 2.0));
    }

    std::unique_ptr<ui::AutomationDriver> driver;
};

TEST_P(PartnerDoneTest, returnsToTheScreenThePersonWasOn) {
    ASSERT_NO_FATAL_FAILURE((this->*place().arrive)());
    const std::shared_ptr<ui::ViewController> landing = (this->*place().landing)();
    ASSERT_TRUE(landing);
    if (!partnerScreen()) {
        picture("1-before");
        openFromThePartner();
    }
    auto screen = partnerScreen();
    ASSERT_TRUE(screen) << driver->dump();
    EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::NotLoggedIn);
    picture("2-partner");

    ASSERT_NO_FATAL_FAILURE(done());
    EXPECT_EQ(front(), landing);
    EXPECT_EQ(landing->view()->window(), delegate->window());
    picture("3-after");
    (this->*place().useIt)();
}

const Place kPlaces[] = {
    {"start_screen", &PartnerDoneTest::startScreen, &PartnerDoneTest::sameScreen,
     &PartnerDoneTest::logInByEmail},
    {"email_login_form", &PartnerDoneTest::emailLoginForm, &PartnerDoneTest::sameScreen,
     &PartnerDoneTest::backToTheStartScreen},
    {"after_log_out", &PartnerDoneTest::afterLogOut, &PartnerDoneTest::sameScreen,
     &PartnerDoneTest::logInByEmail},
    {"tabs", &PartnerDoneTest::tabs, &PartnerDoneTest::sameScreen, &PartnerDoneTest::historyTab},
    {"settings", &PartnerDoneTest::settingsOverTabs, &PartnerDoneTest::sameScreen,
     &PartnerDoneTest::closeTheSettings},
    {"workout", &PartnerDoneTest::workout, &PartnerDoneTest::sameScreen, &PartnerDoneTest::stopAndSave},
    {"started_by_the_url", &PartnerDoneTest::startedByTheURL, &PartnerDoneTest::theFlowsStartScreen,
     &PartnerDoneTest::openedAgainThenLogInByEmail},
};

INSTANTIATE_TEST_SUITE_P(Partner, PartnerDoneTest,
                         ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::Values("en", "de")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// The partner screen's LOGIN without an account: the login flow takes the window, and once the
// person is back on the tabs, they present again what the person asks for.
class PartnerLoginTest : public PartnerDoneTest {};

TEST_P(PartnerLoginTest, leavesNothingOverTheTabsForLater) {
    ASSERT_NO_FATAL_FAILURE((this->*place().arrive)());
    if (!partnerScreen()) openFromThePartner();
    auto screen = partnerScreen();
    ASSERT_TRUE(screen);
    tap(screen->connectButton());
    ASSERT_TRUE(loginFlow());
    EXPECT_EQ(front(), loginFlow()->startViewController());

    postponeLogin();
    ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    (this->*place().useIt)();
}

INSTANTIATE_TEST_SUITE_P(
    Partner, PartnerLoginTest,
    ::testing::Combine(::testing::Values(Place{"over_the_tabs", &PartnerDoneTest::tabs, nullptr,
                                               &PartnerDoneTest::settingsOfTheMeTab},
                                         Place{"in_the_settings", &PartnerDoneTest::partnerRowOfTheSettings,
                                               nullptr, &PartnerDoneTest::settingsOfTheMeTab}),
                       ::testing::Values("en")),
    [](const auto& info) { return std::string(std::get<0>(info.param).name); });

// The partner screen's LOGIN during a workout: the workout is not dropped with the tabs. It ends
// as Stop & Save ends it (stored, its summary shown), and once its screen has gone the login flow
// comes upright, every button of it in the window; the tabs after it are upright too.
class PartnerLoginDuringWorkoutTest : public PartnerDoneTest {
protected:
    std::vector<RizareWorkoutEntity> stored() const {
        return delegate->database()->workoutsForUser(
            FrameworkManager::sharedFrameworkManager()->currentUserEntity());
    }
    // The window stands upright at the phone's size, and each button shown lies inside it.
    void expectUprightWithEveryButtonInside() {
        auto window = delegate->window();
        EXPECT_EQ(window->interfaceOrientation(), device::kOrientationPortrait);
        EXPECT_EQ(window->bounds().size.width, 320);
        EXPECT_EQ(window->bounds().size.height, 480);
        const ui::Rect inside = window->bounds();
        auto buttons = driver->findAll([](const ui::View& v) {
            return dynamic_cast<const ui::Button*>(&v) && v.alpha() > 0 && v.isUserInteractionEnabled();
        });
        EXPECT_FALSE(buttons.empty());
        for (const auto& button : buttons) {
            const ui::Rect r = button->convertRectToView(button->bounds(), window.get());
            EXPECT_TRUE(r.origin.x >= inside.origin.x && r.origin.y >= inside.origin.y &&
                        r.origin.x + r.size.width <= inside.size.width &&
                        r.origin.y + r.size.height <= inside.size.height)
                << button->className() << " at " << r.origin.x << "," << r.origin.y << " " << r.size.width
                << "x" << r.size.height;
        }
    }
};

TEST_P(PartnerLoginDuringWorkoutTest, endsTheWorkoutAsStopAndSaveThenTheLoginFlowComesUpright) {
    ASSERT_NO_FATAL_FAILURE((this->*place().arrive)());
    const int counted = home()->workoutController()->workout()->totalRepetitions();
    const bool summaryUp = std::dynamic_pointer_cast<SessionSummaryViewController>(front()) != nullptr;
    openFromThePartner();
    auto screen = partnerScreen();
    ASSERT_TRUE(screen) << driver->dump();
    picture("1-partner");
    tap(screen->connectButton());

    if (counted > 0) {
        // Stored as Stop & Save stores it, and its summary in front.
        ASSERT_TRUE(std::dynamic_pointer_cast<SessionSummaryViewController>(front())) << driver->dump();
        EXPECT_FALSE(loginFlow());
        ASSERT_EQ(stored().size(), 1u);
        picture("2-summary");
        if (!summaryUp) {
            EXPECT_TRUE(home()->isWorkoutActive());
        }
        auto close = driver->findByAccessibilityLabel("close");
        ASSERT_TRUE(close);
        tap(close);
    }
    ASSERT_TRUE(loginFlow()) << driver->dump();
    EXPECT_EQ(front(), loginFlow()->startViewController());
    EXPECT_FALSE(home()->isWorkoutActive());
    expectUprightWithEveryButtonInside();
    picture("3-login");
    const auto kept = stored();
    ASSERT_EQ(kept.size(), counted > 0 ? 1u : 0u);
    if (counted > 0) {
        EXPECT_EQ(kept.front().totalRepetitions(), counted);
        EXPECT_FALSE(kept.front().failed());
    }

    // Later: the tabs come upright, and the workout is the user's.
    postponeLogin();
    ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(delegate->window()->interfaceOrientation(), device::kOrientationPortrait);
    EXPECT_EQ(stored().size(), kept.size());
    picture("4-tabs");
}

INSTANTIATE_TEST_SUITE_P(
    Partner, PartnerLoginDuringWorkoutTest,
    ::testing::Combine(
        ::testing::Values(Place{"counting", &PartnerDoneTest::workout, nullptr, nullptr},
                          Place{"count_down", &PartnerDoneTest::countDownOfAWorkout, nullptr, nullptr},
                          Place{"summary", &PartnerDoneTest::summaryOfAWorkout, nullptr, nullptr}),
        ::testing::Values("en", "de")),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

} // namespace
