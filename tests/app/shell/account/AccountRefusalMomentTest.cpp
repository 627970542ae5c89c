// A web service that takes the account's login but refuses every session, its refusal arriving
// at each moment of the launch and of the screens after it: while the start-up screen is up, as
// the tabs come, over a screen shown on the tabs, during a workout, and right after the person
// logged in again. Every time the window ends in the login flow with its alert, once, the
// account kept; and once the service is well again, a new login brings the tabs.
#include "app/shell/AccountFixture.h"

#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/StartUpViewController.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"

#include "core/Log.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"

namespace account_test {
namespace {

constexpr char kRefusedAlert[] = "Incorrect email or password. | "
                                 "It seems that your password/email has changed. Please login again.";

class AccountRefusalMomentTest;

struct Moment {
    const char* name;
    // Launches and brings the refusal at its moment; the window is then left to settle.
    void (AccountRefusalMomentTest::*bringRefusal)();
};

class AccountRefusalMomentTest : public AccountTest, public ::testing::WithParamInterface<Moment> {
public:
    // The person switches to another window and back while the start-up screen is up: the
    // notices' fetch of the return is refused before the launch has put up its first screen.
    void whileTheStartUpScreenIsUp() {
        storeLoggedInAccount(kAnnaPassword);
        refuse();
        ASSERT_TRUE(device::Application::shared().finishLaunching());
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
        runFor(0.3);
        ASSERT_TRUE(startUpScreenIsRoot());
        device::Application::shared().enterBackground();
        device::Application::shared().enterForeground();
        ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return refusalSeen(); }, 0.2));
        // The start-up screen stays until its end, which then brings the login flow.
        EXPECT_TRUE(startUpScreenIsRoot());
    }
    // The sync that the launch starts as the tabs come is refused at once.
    void asTheTabsCome() {
        storeLoggedInAccount(kAnnaPassword);
        refuse();
        launchApp();
    }
    // The settings screen is open over the tabs when the refusal comes.
    void overTheSettings() {
        launchOnTheTabs();
        ASSERT_TRUE(openSettings());
        refuseTheNextSync();
    }
    // A workout is under way when the refusal comes: it goes on, and the login flow follows
    // its Stop & Save and summary.
    void duringAWorkout() {
        launchOnTheTabs();
        auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        device::SitUpParameters sitUps;
        sitUps.count = 8;
        sitUps.leadIn = 2.0;
        sitUps.orientation = device::kOrientationLandscapeLeft;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(sitUps));
        device::MotionSource::useTrace(trace, device::MotionSource::Start::OnCue);
        tap(home->startWorkoutButton());
        if (auto ok = driver->findByText("OK")) tap(ok); // the tutorial, the first time
        runFor(4 + trace->duration() + 1);
        auto screen = home->workoutController();
        ASSERT_TRUE(screen);
        ASSERT_EQ(screen->workout()->totalRepetitions(), 8);

        refuseTheNextSync();
        EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
        EXPECT_EQ(home->workoutController(), screen);
        EXPECT_EQ(alert(), "");

        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                       screen->unlockSliderView().get());
        runFor(2);
        ASSERT_TRUE(
            std::dynamic_pointer_cast<SessionSummaryViewController>(delegate->window()->topViewController()));
        EXPECT_FALSE(loginFlow());
        auto close = driver->findByAccessibilityLabel("close");
        ASSERT_TRUE(close);
        tap(close);
        EXPECT_FALSE(home->isWorkoutActive());
        // The praise of the workout asks for a rating first; the person answers.
        runFor(1);
        if (alert().rfind("Rate ", 0) == 0) closeAlert();
        EXPECT_EQ(delegate->database()->workoutsForUser(currentUser()).size(), 1u);
    }
    // The person closed the alert of a first refusal and logged in again with the e-mail form;
    // the account has no picture, so the Me module loads its profile before it tells of the
    // login, and that call is the one refused.
    void afterLoggingInAgain() {
        auto account = storeLoggedInAccount(kAnnaPassword);
        account->setImageURLString(std::nullopt);
        ASSERT_TRUE(account->save());
        refuse();
        launchApp();
        ASSERT_TRUE(loginFlow());
        ASSERT_EQ(alert(), kRefusedAlert);
        closeAlert();
        logInWith(kAnnaPassword);
    }
    // A first login on this data folder through the e-mail form.
    void afterAFirstLogin() {
        refuse();
        launchApp();
        logInWith(kAnnaPassword);
    }

protected:
    void TearDown() override {
        device::MotionSource::useNone();
        AccountTest::TearDown();
        log.reset();
    }

    void refuse() { service->refuseSessions(fakews::SessionRefusal::DroppedAfterLogin); }
    // The web service client has told the application that the stored login was refused.
    bool refusalSeen() const {
        return log->contains(
            "was refused again right after logging in anew: the stored login is not accepted");
    }

    bool startUpScreenIsRoot() const {
        return std::dynamic_pointer_cast<StartUpViewController>(delegate->window()->rootViewController()) !=
               nullptr;
    }

    // The tabs of the restored account, its launch's calls answered.
    void launchOnTheTabs() {
        storeLoggedInAccount(kAnnaPassword);
        launchApp();
        runFor(3);
        ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
        // The level chooser that the launch's sync brings for a user without a level.
        if (auto chooser = std::dynamic_pointer_cast<LevelViewController>(
                delegate->tabBarController()->presentedViewController()))
            tap(chooser->levelButtons().front()->button());
        ASSERT_FALSE(delegate->tabBarController()->presentedViewController());
    }
    // From now on the service refuses the sessions, and the application syncs (as it does
    // after a workout or an absence): the sync is the call refused.
    void refuseTheNextSync() {
        refuse();
        delegate->syncSessions();
        ASSERT_TRUE(core::RunLoop::main().runUntil([this] { return refusalSeen(); }, 5));
        runFor(1);
    }

    // The login flow with its start screen in front.
    void expectTheLoginFlow() {
        auto flow = loginFlow();
        ASSERT_TRUE(flow) << driver->dump();
        EXPECT_EQ(flow->navController()->presentingViewController(), flow);
        auto stack = flow->navController();
        EXPECT_EQ(delegate->window()->topViewController(), stack);
        EXPECT_EQ(stack->topViewController(), flow->startViewController());
        EXPECT_EQ(delegate->tabBarController()->presentedViewController(), nullptr);
    }

    std::unique_ptr<core::LogCapture> log;
};

TEST_P(AccountRefusalMomentTest, endsInTheLoginFlowWithItsAlertAndANewLoginWorksOnceTheServiceIsWell) {
    log = std::make_unique<core::LogCapture>();
    ASSERT_NO_FATAL_FAILURE((this->*GetParam().bringRefusal)());
    runFor(3);
    expectTheLoginFlow();
    EXPECT_EQ(alert(), kRefusedAlert);
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(kAnnaId));
    EXPECT_TRUE(delegate->isListeningToUserAuthenticationFailure());
    closeAlert();
    runFor(5);
    EXPECT_EQ(alert(), "");
    expectTheLoginFlow();
    // No screen was put up on one that had left the window meanwhile.
    for (const std::string& line : log->lines())
        EXPECT_EQ(line.find("not in the window hierarchy"), std::string::npos) << line;

    service->acceptSessions();
    logInWith(kAnnaPassword);
    runFor(5);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(alert(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AccountRefusalMomentTest,
    ::testing::Values(Moment{"whileTheStartUpScreenIsUp",
                             &AccountRefusalMomentTest::whileTheStartUpScreenIsUp},
                      Moment{"asTheTabsCome", &AccountRefusalMomentTest::asTheTabsCome},
                      Moment{"overTheSettings", &AccountRefusalMomentTest::overTheSettings},
                      Moment{"duringAWorkout", &AccountRefusalMomentTest::duringAWorkout},
                      Moment{"afterLoggingInAgain", &AccountRefusalMomentTest::afterLoggingInAgain},
                      Moment{"afterAFirstLogin", &AccountRefusalMomentTest::afterAFirstLogin}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace account_test
