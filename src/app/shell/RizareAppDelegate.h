#pragma once
#include "app/base/ExerciseTexts.h"
#include "app/database/Entities.h"
#include "app/database/LoggableWorkout.h"
#include "app/rating/ZVRateViewPresenter.h"
#include "app/shell/SettingsViewController.h"
#include "app/training/LevelProgress.h"
#include "common/BasicCoreDataApplication.h"
#include "core/Folders.h"
#include "core/NotificationCenter.h"
#include "device/Application.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "store/Error.h"
#include "ui/Object.h"
#include "ui/TabBarController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class RizareDatabase;
class StartUpViewController;
class RizareServer;
class MyFitnessPalHandler;
class ZVAppirater;
class ZVPullNotificationsRequester;

namespace ui {
class NavigationController;
class ViewController;
class Window;
} // namespace ui

// The tutorial's two texts (LocalizedTutorialTitle, LocalizedTutorialDescription) live with the
// tutorial; they are set when the application delegate class is first used, and the tutorial
// reads them again in the language of the moment whenever it shows.

inline constexpr char StartUpViewDidFinishNotification[] = "StartUpViewDidFinishNotification";
inline constexpr char UpdateSessionMBadgeNotification[] = "UpdateSessionMBadgeNotification";
// The user-info key that marks the training reminder among the scheduled local notifications.
inline constexpr char kNextTrainingReminderKey[] = "NextTrainingReminder";

// The root of the application: owns the object store, the store facade, the workout uploader
// and the window for the whole run. Launching brings the long-lived services into being in a
// fixed order, shows the start-up screen and then the tab screen (History, Workout,
// Leaderboard, Me). After a workout it logs it, schedules the training reminder and counts the
// rating event. Main thread only.
class RizareAppDelegate : public BasicCoreDataApplication,
                          public device::ApplicationDelegate,
                          public ui::TabBarControllerDelegate,
                          public ZVMeModuleUIDelegate,
                          public ZVMeModuleUserDelegate,
                          public BadgeDetailViewControllerDelegate,
                          public SettingsViewControllerDelegate,
                          public ZVRateViewPresenterDelegate,
                          public std::enable_shared_from_this<RizareAppDelegate> {
public:
    // The delegate of the running application (the last one created), or null before launch.
    static std::shared_ptr<RizareAppDelegate> sharedAppDelegate();
    static std::shared_ptr<RizareAppDelegate> create();
    ~RizareAppDelegate() override;

    // --- Launch ---
    bool applicationDidFinishLaunchingWithOptions(device::Application& application,
                                                  const device::LaunchOptions& options) override;
    void performLaunchSetup();
    void customizeAppearance();
    void setupEventTracking();
    void registerNotifications();
    void notifiedStartUpViewDidFinish(const core::Notification& notification);
    // Launch step 2: the install report to the social network (RizareAppDelegateSocial.cpp).
    void reportSocialInstall();
    // Launch steps 8 and 9: the social library's login and posting defaults, with its texts
    // handed the application's localization.
    void setupSocialDefaults();

    // --- Main screen ---
    // Builds the tabs once and makes the tab screen the window's root.
    void showMainView();
    void switchToViewController(const std::shared_ptr<ui::ViewController>& controller);
    void tabBarControllerDidSelectViewController(ui::TabBarController&, ui::ViewController&) override {}
    // Creates the start-up screen and makes it the window's root.
    void showStartUpView();

    // --- Me module ---
    // The login flow becomes the window's root at once.
    void
    meModuleDisplayLoginModuleViewController(ZVMeModule& module,
                                             const std::shared_ptr<ZVLoginModuleViewController>&) override;
    void meModuleWillDisplaySettingsViewController(ZVMeModule&) override {}
    // Presents the settings screen over the window's root (RizareAppDelegateSettings.cpp).
    void meModuleSettingsButtonPressed(ZVMeModule&) override;

    // --- Account hand-over (RizareAppDelegateAccount.cpp) ---
    // The account's local user becomes current, takes over the anonymous workouts, syncs; the
    // tabs show.
    void meModuleDidLoginUser(ZVMeModule& module, const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleDidRegisterUser(ZVMeModule& module, const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleDidLogoutUser(ZVMeModule& module, const std::shared_ptr<ZVDatabaseUser>& user) override;
    // The anonymous user becomes current and the tabs show.
    void meModuleWillRemindUserLaterToLogin(ZVMeModule& module,
                                            const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleDidUpdateUser(ZVMeModule& module, const std::shared_ptr<ZVDatabaseUser>& user) override;
    // Hands the anonymous user's workouts and plan state to the current user (when there are
    // anonymous workouts).
    void takeOwnershipOfAnonymousWorkouts();
    void showLoginView() { showLoginViewWithCompletion({}); }
    // A new login flow fades in over 0.5 s; the completion runs when it is in.
    void showLoginViewWithCompletion(std::function<void()> completion);
    // The handler of rejected stored logins (402) on the shared web-service client.
    void _listenToUserAuthenticationFailure();
    void _ignoreUserAuthenticationFailure();
    bool isListeningToUserAuthenticationFailure() const;

    // --- New badges (RizareAppDelegateBadges.cpp) ---
    // Shows this application's badges awarded in the last ten minutes over the whole window,
    // or adds them to the overlay already shown; nothing during a workout.
    void meModuleDisplayNewBadgesViewControllerWithNewBadges(
        ZVMeModule& module, const std::shared_ptr<BadgeDetailViewController>& controller,
        const ZVMGamificationBadges& badges) override;
    // The overlay was closed by the user: it goes (fading out on phones).
    void badgeDetailViewControllerDidFinished(BadgeDetailViewController& controller) override;
    const std::shared_ptr<BadgeDetailViewController>& badgeDetailViewController() const {
        return _badgeDetailViewController;
    }
    const std::shared_ptr<ui::View>& badgeDetailContainerView() const { return _badgeDetailContainerView; }

    const std::shared_ptr<RizareDatabase>& database() const { return _database; }
    const std::shared_ptr<RizareServer>& server() const { return _server; }
    const std::shared_ptr<ZVMeModule>& meModule() const { return _meModule; }
    const std::shared_ptr<ui::TabBarController>& tabBarController() const { return _tabBarController; }
    const std::shared_ptr<StartUpViewController>& startUpViewController() const {
        return _startUpViewController;
    }
    // The Workout home screen once the tabs are built.
    const std::shared_ptr<ui::ViewController>& mainController() const { return _mainController; }
    bool didSetupTabBar() const { return _didSetupTabBar; }

    // --- Settings (RizareAppDelegateSettings.cpp) ---
    // The settings screen in its own navigation stack (opaque bar), with this delegate as its
    // finish delegate; the caller presents it.
    std::shared_ptr<ui::NavigationController> settingsNavigationController();
    // Closes the settings screen; with `showLogin` the login flow then replaces the tabs.
    void settingsViewControllerDidFinishShouldShowLogin(SettingsViewController& controller,
                                                        bool showLogin) override;
    // Logs the account out through the Me module (which tells the web service).
    void logout();

    // --- Workout completion ---
    // Logs a finished workout for the current user (no day: free training) and starts the
    // workout sync five seconds later. False when the store could not keep it: then nothing is
    // stored, reported or synced, and the caller tells the user.
    [[nodiscard]] bool logWorkoutForTrainingsDay(const std::shared_ptr<const LoggableWorkout>& workout,
                                                 const TrainingsDayEntity& trainingsDay);
    // (Re)schedules the one training reminder for the current user's next training.
    void setNextTrainingReminder();
    // Cancels every scheduled training reminder (marked by kNextTrainingReminderKey).
    void clearNextTrainingReminder();
    void setupAppirater();
    // Counts one rating event when the server switch allows it.
    void triggerAppRating();
    // The current user's level-progress record, or none.
    std::optional<LevelProgress> currentLevelProgres();
    // Uploads and downloads workouts when a user is logged in and the uploader exists.
    void syncSessions();

    // --- Rating prompt and partner link (RizareAppDelegatePrompts.cpp, RizareAppDelegateActivity.cpp) ---
    // A rating ("Rate 5 Stars!") is a rewards action.
    void rateViewPresenterDidDismissWithButton(ZVRateViewPresenter& presenter, int32_t button) override;
    const std::shared_ptr<ZVAppirater>& appirater() const { return _appirater; }
    const std::shared_ptr<ZVPullNotificationsRequester>& pullNotificationRequester() const {
        return _pullNotificationRequester;
    }
    const std::shared_ptr<MyFitnessPalHandler>& myFitnessPalHandler() const { return _myFitnessPalHandler; }
    // The partner link screen in a navigation stack with Done, over the screen in front; Done
    // closes it, and that screen is in front again.
    void showMyFitnessPalConnectScreen();
    void myFitnessPalConnectCancelButtonPressed(const std::shared_ptr<ui::Object>& sender);

    // --- Activity and URLs (RizareAppDelegateActivity.cpp) ---
    void applicationWillResignActive(device::Application& application) override;
    // Fonts again, the attribution event, the workout sync after an absence, the partner screen.
    void applicationDidBecomeActive(device::Application& application) override;
    void applicationWillEnterForeground(device::Application& application) override;
    // Offered to install attribution, then the partner link, then the social network's login;
    // always answered true. A URL that comes before the launch has put up its first screen
    // waits for it (launchScreenShown()).
    bool applicationOpenURLSourceApplication(device::Application& application, const std::string& url,
                                             const std::string& sourceApplication) override;
    // Both landscape orientations while the Workout home shows a workout screen that wants
    // landscape, else the two portrait ones.
    unsigned applicationSupportedInterfaceOrientationsForWindow(const ui::Window& window) const;
    void notifiedSettingsDidChange(const core::Notification& notification);
    void notifiedVoiceFeedbackSettingsDidChange(const core::Notification& notification);
    void notifiedVoiceFeedbackFileNotFound(const core::Notification& notification);
    // Seconds of absolute time of the last resign; 0 while not set.
    double enteredBackgroundAt() const { return _enteredBackgroundAt; }
    // What of a URL from another program is handed on: none when it is too long or not a
    // URL; query and fragment parameters with a bad percent escape are left out.
    static std::optional<std::string> acceptedIncomingURL(const std::string& url);
    static constexpr size_t kMaximumIncomingURLLength = 4096;

    // --- The store at launch (RizareAppDelegateStoreRecovery.cpp) ---
    // Why the launch could not make, open or write the store: its folder and the reason, as
    // for a data folder that cannot be used. The window then tells the user and offers only to
    // quit; nothing else of the application starts.
    const std::optional<core::Folders::Problem>& storeProblem() const { return _storeProblem; }
    // How long the launch waits for other programs to let go of the stores, all of them together
    // (5 seconds unless set before the launch).
    void setStoresHeldWait(double seconds) { _storesHeldWait = seconds; }
    // While the launch waits for stores that other programs hold: the window says so, before
    // the start-up screen or the problem takes its place.
    void showWaitingForStores();

    // --- Termination (RizareAppDelegateTermination.cpp) ---
    // A workout in progress with repetitions is kept as Stop & Save keeps it, the store saved,
    // and every store closed with its journal written into it.
    void applicationWillTerminate(device::Application& application) override;
    using BasicCoreDataApplication::applicationWillTerminate;
    // What the application's store refused since the launch, its end's own saves included: how
    // many workouts, and why its last write was refused, the store named ("<path>: database or
    // disk is full"). None while every write went in. The launch's own refusals are not counted
    // here: they stop it (storeProblem()) or are of what it may do without.
    struct NotStored {
        int workouts = 0;
        std::string reason;
    };
    const std::optional<NotStored>& notStored() const { return _notStored; }

    // --- Testing ---
    // How many times the workout sync was started (to check the delay after logging).
    int syncSessionsCount() const { return _syncSessionsCount; }

protected:
    RizareAppDelegate();
    std::optional<std::string> dataModelName() const override;
    // Tells the user, in their language, that the training history could not be read and
    // where the old file is (RizareAppDelegateStoreRecovery.cpp).
    void persistentStoreWasSetAside(const std::string& keptPath) override;
    // Notes a store that cannot be used at launch (the reason given, or that of its last
    // refused write) and logs it.
    void noteStoreProblem(const std::string& reason);
    // The same for a store that could not be opened.
    void noteStoreProblem(const core::Error& openError);
    // Stores that other programs hold: each is named with the programs that hold it, and the
    // user is told to close them.
    void noteStoresHeld(const std::vector<store::HeldFile>& held);
    std::string storeWriteFailure();
    void saveContextWasRefused(const core::Error& error) override;
    // A workout the store refused (logWorkoutForTrainingsDay), for notStored().
    void noteWorkoutNotStored();
    // Why a write was refused, the store named.
    std::string refusedWriteText(const std::string& why) const;
    // Instead of the start-up screen: the problem, and "Quit".
    void showStoreProblem();
    // A store of this model that holds no plan level at all (one that an earlier version began
    // in a file that held nothing) gets the packaged plans, so that a level can be chosen; one
    // line says so, or why it could not.
    void addPackagedTrainingsPlansIfNone();
    std::shared_ptr<const store::Model> compiledModelNamed(const std::string& name) const override;

private:
    void setupTabBarIconsAndLabels();
    // The observers of the activity handling and the orientation answer (RizareAppDelegateActivity.cpp).
    void registerActivityNotifications();
    // The launch has restored the account and put up its first screen after the start-up
    // screen (the login flow, or the tabs and the notices' fetch), or the store's problem: the
    // URLs that came meanwhile are handled now, and the partner screen one of them asks for
    // comes over that screen (RizareAppDelegateActivity.cpp).
    void launchScreenShown();
    void handleIncomingURL(const std::string& acceptedURL);
    // The partner screen when the partner's application opened this one.
    void showPartnerScreenIfOpenedByThePartner();
    // A refused stored login (RizareAppDelegateAccount.cpp): the login flow with its alert in
    // place of whatever the window shows. While the start-up screen is up its end brings them
    // instead of the tabs, and a workout under way is left to end first.
    void loginWasRefused();
    void showRefusedLogin();
    void bringInRefusedLogin();
    // Closes, without animation, what the window's root presents, then runs `then`: shown over
    // a root that is replaced, a screen would stay presented by it and keep it from presenting
    // anything once it is back.
    void dismissWhatTheRootPresentsThen(std::function<void()> then);
    // The partner screen's LOGIN for a user without an account: a workout under way ends as
    // Stop & Save ends it, and once its screen has gone the login flow replaces the root.
    void showLoginFromPartnerScreen();
    // The launch steps of the crash reporter, notices and partner link (RizareAppDelegatePrompts.cpp).
    void setupCrashReporter();
    void setupPullNotifications();
    void setupMyFitnessPalHandler();
    // Loads the main window layout: the window and the tab screen.
    void loadMainWindow();
    // Starts the rewards service with its key; its news of the user refreshes the rewards badges.
    void startRewardsService();

    std::shared_ptr<ui::TabBarController> _tabBarController;
    std::shared_ptr<StartUpViewController> _startUpViewController;
    std::shared_ptr<RizareDatabase> _database;
    std::shared_ptr<RizareServer> _server;
    std::shared_ptr<ZVMeModule> _meModule;
    std::shared_ptr<ui::ViewController> _mainController;
    std::shared_ptr<BadgeDetailViewController> _badgeDetailViewController;
    std::shared_ptr<ui::View> _badgeDetailContainerView;
    std::vector<core::Observation> _observers;
    bool _didSetupTabBar = false;
    int _syncSessionsCount = 0;
    // The rejected-login handler installed (0: none). It keeps its number from the first
    // installation to the next removal, so that a refusal of a call queued before a new login of
    // the same run still counts, and one queued before a logout does not.
    uint64_t _rejectedLoginHandler = 0;
    uint64_t _rejectedLoginHandlerCount = 0;
    // The title and message of the alert of a refused stored login, from the refusal until the
    // account logs in again, is logged out or left for later.
    std::optional<std::pair<std::string, std::string>> _refusedLoginAlert;
    std::shared_ptr<ZVAppirater> _appirater;
    std::shared_ptr<ZVPullNotificationsRequester> _pullNotificationRequester;
    std::shared_ptr<MyFitnessPalHandler> _myFitnessPalHandler;
    // The partner screen's stack shown last (its Done closes it).
    std::weak_ptr<ui::NavigationController> _myFitnessPalConnectScreen;
    double _enteredBackgroundAt = 0;
    bool _launchScreenShown = false;
    std::vector<std::string> _urlsAwaitingLaunch;
    std::optional<core::Folders::Problem> _storeProblem;
    // Set once the launch is done: refused writes count for notStored() from then on.
    bool _launchFinished = false;
    std::optional<NotStored> _notStored;
    // The stores that other programs hold, when that is the problem.
    std::vector<store::HeldFile> _storesHeldElsewhere;
    double _storesHeldWait = 5.0;
};

// Every object reaches the application delegate through this (null before launch).
std::shared_ptr<RizareAppDelegate> app();
