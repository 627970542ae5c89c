#include "app/shell/RizareAppDelegate.h"

#include "frameworks/me-area/libs/network/ZVWebServiceBaseURL.h"

#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"
#include "app/framework/FrameworkManager.h"
#include "app/notices/ZVPullNotificationsRequester.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/StartUpViewController.h"
#include "app/voice/RizareVoiceFeedback.h"
#include "common/DateUtils.h"
#include "common/FitnessApps.h"
#include "common/SystemTools.h"
#include "common/ZVAdXHandler.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/WidgetStrings.h"

#if __has_include("app/server/RizareServer.h")
#include "app/server/RizareServer.h"
#define RIZARE_HAS_SERVER 1
#endif
#if __has_include("app/workout/TutorialViewController.h")
#include "app/workout/TutorialViewController.h"
#define RIZARE_HAS_TUTORIAL 1
#endif
#if __has_include("app/base/RizareViewController.h")
#include "app/base/RizareViewController.h"
#define RIZARE_HAS_BASE_SCREEN 1
#endif

#include "core/Bundle.h"
#include "core/Calendar.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "device/Application.h"
#include "sdk/Analytics.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/RewardsService.h"
#include "store/EmptyStore.h"
#include "store/Error.h"
#include "store/OpeningTogether.h"
#include "store/PersistentStore.h"
#include "ui/AlertView.h"
#include "ui/Appearance.h"
#include "ui/BarButtonItem.h"
#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"
#include "ui/Screen.h"
#include "ui/SegmentedControl.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"

#include <mutex>
#include <utility>

namespace {

constexpr char kLog[] = "app";
constexpr double kSyncDelayAfterLogging = 5.0;
constexpr int kBuiltInVoiceCount = 5;
constexpr int kDefaultReminderHour = 18;
constexpr double kLoginTransitionDuration = 0.5;

std::weak_ptr<RizareAppDelegate> gSharedAppDelegate;

// Runs once, before the first delegate exists: the tutorial's texts and the default font.
void initializeClass() {
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef RIZARE_HAS_TUTORIAL
        LocalizedTutorialTitle = localized("How to do sit-ups", "tutorial screen title");
        LocalizedTutorialDescription =
            localized("Place your device flat against your chest in landscape mode and "
                      "hold it there with your hands.",
                      "instructions how to to sit-ups");
#endif
        UI::setupDefaultUIFont();
    });
}

ui::Color barColor() {
    return ui::Color(0.145, 0.145, 0.161, 1.0);
}
ui::Color accentColor() {
    return ui::Color(1.0, 212.0 / 255.0, 0.0, 1.0);
}

// The voice module's offer to update outdated voice packs, over whatever the window shows.
void showVoiceUpdateAlert(const VoiceUpdateAlert& prompt) {
    auto alert = ui::AlertView::create(prompt.title, prompt.message);
    auto answer = prompt.answer;
    alert->setCancelButtonWithTitle(prompt.cancelButtonTitle, [answer] {
        if (answer) answer(0);
    });
    alert->addButtonWithTitle(prompt.otherButtonTitle, [answer] {
        if (answer) answer(1);
    });
    alert->show();
}

// A tab whose screen comes with a later part of the application: its name on a dark page.
} // namespace

std::shared_ptr<RizareAppDelegate> RizareAppDelegate::sharedAppDelegate() {
    return gSharedAppDelegate.lock();
}

namespace {

// The launch's waits for stores that other programs hold, for as long as it lives: on the main
// thread the first look puts up the screen that tells of the wait, and each one asks the host
// whether the run still wants the launch. Other threads' waits go on as they would.
class WaitingForStores {
public:
    explicit WaitingForStores(const std::shared_ptr<RizareAppDelegate>& delegate) {
        std::weak_ptr<RizareAppDelegate> weak = delegate;
        auto shown = std::make_shared<bool>(false);
        store::PersistentStore::setWaitGoesOn([weak, shown] {
            if (!core::RunLoop::isMainThread()) return true;
            if (auto self = weak.lock(); self && !std::exchange(*shown, true)) self->showWaitingForStores();
            return device::Application::shared().launchWaitGoesOn();
        });
    }
    ~WaitingForStores() { store::PersistentStore::setWaitGoesOn({}); }
    WaitingForStores(const WaitingForStores&) = delete;
    WaitingForStores& operator=(const WaitingForStores&) = delete;
};

} // namespace

std::shared_ptr<RizareAppDelegate> app() {
    return RizareAppDelegate::sharedAppDelegate();
}

std::shared_ptr<RizareAppDelegate> RizareAppDelegate::create() {
    initializeClass();
    std::shared_ptr<RizareAppDelegate> delegate(new RizareAppDelegate());
    gSharedAppDelegate = delegate;
    return delegate;
}

RizareAppDelegate::RizareAppDelegate() = default;

// The framework manager outlives the delegate; its way to the store facade holds the delegate
// weakly, so it finds no store once the delegate is gone.
RizareAppDelegate::~RizareAppDelegate() = default;

std::optional<std::string> RizareAppDelegate::dataModelName() const {
    return std::string(RizareModel::kName);
}

std::shared_ptr<const store::Model> RizareAppDelegate::compiledModelNamed(const std::string& name) const {
    return name == RizareModel::kName ? RizareModel::model() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Launch

bool RizareAppDelegate::applicationDidFinishLaunchingWithOptions(device::Application&,
                                                                 const device::LaunchOptions&) {
    setupEventTracking();
    customizeAppearance();
    performLaunchSetup();
    loadMainWindow();
    window()->makeKeyAndVisible();
    _launchFinished = true;
    if (_storeProblem) {
        showStoreProblem();
        launchScreenShown();
        return true;
    }
    showStartUpView();
    return true;
}

void RizareAppDelegate::loadMainWindow() {
    if (window()) return;
    ui::Layout::Result result = ui::Layout::load("MainWindow");
    if (!result) core::logError(kLog, "%s", result.error);
    std::shared_ptr<ui::Window> mainWindow;
    for (const auto& object : result.topLevelObjects) {
        if (auto w = std::dynamic_pointer_cast<ui::Window>(object); w && !mainWindow) mainWindow = w;
        if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(object); tabs && !_tabBarController)
            _tabBarController = tabs;
    }
    if (!mainWindow) mainWindow = ui::Window::create();
    if (!_tabBarController) _tabBarController = ui::TabBarController::create();
    // The window fills the screen of the device the application runs on.
    mainWindow->setFrame(ui::Screen::bounds());
    _tabBarController->setDelegate(
        std::static_pointer_cast<ui::TabBarControllerDelegate>(shared_from_this()));
    setWindow(mainWindow);
}

void RizareAppDelegate::setupEventTracking() {
    sdk::Analytics& analytics = sdk::Analytics::shared();
    analytics.startSession(
        core::Config::shared().required("analytics.key", "The analytics service is off").value_or(""));
    analytics.setSecureTransportEnabled(true);
    analytics.setSessionReportsOnCloseEnabled(false);
    analytics.logEvent("App.Started");
    ZVAdXHandler::enableTracking(true);
    if (auto attribution = ZVAdXHandler::defaultHandler()) attribution->reportAppOpen();
}

void RizareAppDelegate::customizeAppearance() {
    if (SystemTools::isiOS7OrHigher()) {
        auto& navigationBar = ui::Appearance::of<ui::NavigationBar>();
        navigationBar.setBarStyle(ui::BarStyle::Default);
        navigationBar.setBarTintColor(barColor());
        navigationBar.setTintColor(accentColor());
        navigationBar.setBackgroundImage(ui::Image::named("navbar_slice_64"), ui::BarMetrics::Default);
#ifdef RIZARE_HAS_BASE_SCREEN
        ui::Appearance::whenContainedIn<ui::NavigationBar>({&RizareViewController::staticClassInfo()})
            .setBackgroundImage(nullptr, ui::BarMetrics::Default);
#endif
        auto& toolbar = ui::Appearance::of<ui::Toolbar>();
        toolbar.setBarTintColor(barColor());
        toolbar.setTintColor(accentColor());
        auto& tabBar = ui::Appearance::of<ui::TabBar>();
        tabBar.setBarTintColor(barColor());
        tabBar.setTintColor(accentColor());
        ui::TextAttributes title;
        title.textColor = ui::Color::whiteColor();
        title.shadowColor = ui::Color::clearColor();
        title.shadowOffset = ui::Size{0, 0};
        title.font = ui::Font::named(DefaultUIFontName, 28);
        navigationBar.setTitleTextAttributes(title);
        ui::Appearance::of<ui::SegmentedControl>().setTintColor(accentColor());
    } else {
        auto capped = [](const char* name, ui::EdgeInsets insets) -> std::shared_ptr<ui::Image> {
            auto image = ui::Image::named(name);
            return image ? image->resizableWithCapInsets(insets) : nullptr;
        };
        const unsigned normal = ui::ControlState::Normal;
        const unsigned highlighted = ui::ControlState::Highlighted;
        ui::Appearance::of<ui::NavigationBar>().setBackgroundImage(capped("navbar_slice", {4, 4, 4, 4}),
                                                                   ui::BarMetrics::Default);
        auto& barButton = ui::Appearance::of<ui::BarButtonItem>();
        barButton.setBackgroundImage(capped("navbar_button", {5, 5, 5, 5}), normal, ui::BarMetrics::Default);
        barButton.setTintColor(ui::Color(0.2, 0.2, 0.2, 1.0));
        barButton.setBackButtonBackgroundImage(capped("button_back", {16, 16, 16, 12}), normal,
                                               ui::BarMetrics::Default);
        barButton.setBackButtonBackgroundImage(capped("button_back_pressed", {16, 16, 16, 12}), highlighted,
                                               ui::BarMetrics::Default);
        // Inside popovers the bars keep the platform's own look.
        const std::vector<const ui::ClassInfo*> popover = {&ui::PopoverController::staticClassInfo()};
        ui::Appearance::whenContainedIn<ui::NavigationBar>(popover).setBackgroundImage(
            nullptr, ui::BarMetrics::Default);
        auto& popoverButton = ui::Appearance::whenContainedIn<ui::BarButtonItem>(popover);
        popoverButton.setBackgroundImage(nullptr, normal, ui::BarMetrics::Default);
        popoverButton.setTintColor(std::nullopt);
    }
}

void RizareAppDelegate::performLaunchSetup() {
    // The in-house widgets, the voice picker and the mail composer sit below the application's
    // localization: hand it over before any of them shows a text.
    WidgetStrings::setLookup(localized);
    sdk::MailComposeViewController::setTextLookup(localized);
    ui::NavigationBar::setDefaultBackTitle(localized("Back", "back button of a pushed screen"));

    // 1. Crash reporter.
    setupCrashReporter();
    // 2. Install report to the social network.
    reportSocialInstall();

    // 3. Store file, 4. store facade. A store that cannot be made, opened or written is a data
    // folder that cannot be used: the launch stops, and the user is told instead of training
    // into a store that keeps nothing.
    core::Error copyError;
    const bool copied = setupInitialDatabaseIfNotExists(&copyError);
    auto self = shared_from_this();
    // While the launch waits for stores that other programs hold (those opened together below,
    // the legacy store), the window shows what for, and a signal or the window's end cuts the
    // wait short: the run then ends by it as soon as the launch has done.
    const WaitingForStores waiting(std::static_pointer_cast<RizareAppDelegate>(self));
    _database = RizareDatabase::create(std::static_pointer_cast<BasicCoreDataApplication>(self));
    std::weak_ptr<RizareAppDelegate> weakSelf = self;
    if (!copied) return noteStoreProblem(copyError.message);
    {
        // The account's stores (which the Me module would open later) are opened with the
        // application's: stores that other programs hold are waited for once, all together,
        // and those still held are named together; the free ones are had meanwhile. What a
        // sync brings (the badges, the account's own changes) would be lost with a store of
        // the account that another program holds: the launch stops for those as for the
        // application's.
        store::OpeningTogether together(_storesHeldWait);
        const bool opened = persistentStoreCoordinator() != nullptr;
        const std::optional<core::Error> openError = storeOpenError();
        if (!opened && (!openError || store::storeErrorCode(*openError) != store::ErrorCode::InUse))
            return noteStoreProblem(openError.value_or(
                store::makeError(store::ErrorCode::StoreUnavailable, "the store cannot be opened")));
        ZVMGamificationModule::setupDatabaseStack();
        std::vector<store::HeldFile> held;
        for (const auto& store : together.wait())
            if (auto file = store::heldFileOf(store->lastError().value_or(core::Error())))
                held.push_back(std::move(*file));
        if (!held.empty()) return noteStoresHeld(held);
    }
    if (!persistentStoreCoordinator())
        return noteStoreProblem(storeOpenError().value_or(
            store::makeError(store::ErrorCode::StoreUnavailable, "the store cannot be opened")));
    addPackagedTrainingsPlansIfNone();
    // 5. Voices: anything but the five built-in voices is rebuilt.
    // A read-only store keeps the voices it has; the voice feedback then offers those (the
    // failure is logged).
    if (_database->allVoices().size() != kBuiltInVoiceCount) {
        if (!deleteAllInstancesOfEntity("VoiceEntity") || !_database->initializeVoices()) {
            if (!persistentStoreCoordinator()->isReadOnly()) return noteStoreProblem(storeWriteFailure());
            core::logError(kLog, "the voices could not be rebuilt");
        }
    }

    // 6. Legacy store, migrated once into the per-class stores. It lies where those stores
    // lie; the migration is handed its file URL. An empty file there is no legacy store.
    std::string legacy = ZVDatabase::sqliteFilePathForFileName(ZVDatabase::kLegacyStoreFileName);
    if (!store::holdsNoStore(legacy) && !ZVDatabase::isRizareDatabaseMigrationCompleted())
        ZVDatabase::migrateRizaReDatabaseStackWithManagedObjectModelsInBundleWithNameSqliteFilePath(
            ZVDatabase::kLegacyModelBundleName, "file://" + legacy);

    // 7. Web-service client. Without a configured host or secret the web service stays off
    // (the configuration logs which value is missing).
    std::shared_ptr<ZVNetworkEngine> engine = ZVNetworkEngine::defaultEngine();
    std::shared_ptr<const core::Bundle> bundle = core::Bundle::main();
    engine->setDeflateCompressionEnabled(true);
    engine->setServerDomain(ZVWebServiceBaseURL(core::Config::shared()));
    engine->setAppKey(bundle ? bundle->bundleIdentifier() : std::string());
    engine->setAppSecret(
        core::Config::shared().required("webservice.appSecret", "The web service is off").value_or(""));
    engine->setAppVersion(bundle ? bundle->infoString("CFBundleShortVersionString").value_or("")
                                 : std::string());

    // 8. Social-network login defaults, 9. social-network posting defaults.
    setupSocialDefaults();

    // 10. Style sheet.
    std::optional<std::string> styleSheetPath = ZVStyleSheetTools::getFullFilePath("VorarStylesheet");
    ZVStyleSheet::setGlobalStyleSheet(
        std::make_shared<ZVDefaultStyleSheet>(styleSheetPath.value_or(std::string())));

    // 11. Me module.
    _meModule = ZVMeModule::create();
    _meModule->setUiDelegate(std::static_pointer_cast<ZVMeModuleUIDelegate>(self));
    _meModule->addUserDelegate(std::static_pointer_cast<ZVMeModuleUserDelegate>(self));
    _meModule->enableGamificationModule();
    if (!_meModule->shouldPresentLoginViewController()) _listenToUserAuthenticationFailure();

    // 12. Leaderboards.
    ZVLeaderboardModule::sharedZVLeaderboardModule()->setNetworkEngine(engine);

    // 13. Settings: the framework manager comes into being here; it reaches the voices through
    // the store facade made above. The voice module reads them when it gets the store, and
    // then offers to update outdated voice packs.
    VoiceManager::setAlertPresenter(showVoiceUpdateAlert);
    std::shared_ptr<FrameworkManager> manager = FrameworkManager::sharedFrameworkManager();
    manager->setDatabaseProvider([weakSelf]() -> std::shared_ptr<RizareDatabase> {
        auto delegate = weakSelf.lock();
        return delegate ? delegate->database() : nullptr;
    });
    std::shared_ptr<RizareSettings> settings = manager->settings();

    // 14. Rewards service; its news of the user refreshes the rewards badges of the screens.
    if (FitnessApps::isSessionMAvailable() && settings->enableSessionM()) {
        startRewardsService();
    }

    // 15. Notices of the web service.
    setupPullNotifications();

    // 16. Current user: the anonymous local user, silently.
    manager->setup();
    if (!manager->currentUserEntity()) return noteStoreProblem(storeWriteFailure());

    // 17.
    registerNotifications();

    // 18. Uploader.
#ifdef RIZARE_HAS_SERVER
    _server = RizareServer::create();
    _server->setDatabase(_database);
    _server->setMeModule(_meModule);
#endif

    // 19. Voice feedback.
    RizareVoiceFeedback::setEnabled(settings->vfbEnabled());
    if (auto voiceManager = VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager())
        if (auto voice = voiceManager->currentVoice()) RizareVoiceFeedback::setLanguage(voice->language());

    // 20. Rating prompt.
    setupAppirater();

    // 21. Partner link of the fitness diary.
    setupMyFitnessPalHandler();
}

void RizareAppDelegate::registerNotifications() {
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    auto& center = core::NotificationCenter::defaultCenter();
    _observers.push_back(center.addObserver(StartUpViewDidFinishNotification, nullptr,
                                            [weakSelf](const core::Notification& n) {
                                                if (auto self = weakSelf.lock())
                                                    self->notifiedStartUpViewDidFinish(n);
                                            }));
    registerActivityNotifications();
}

void RizareAppDelegate::showStartUpView() {
    _startUpViewController = StartUpViewController::loadFromNib();
    switchToViewController(_startUpViewController);
}

void RizareAppDelegate::notifiedStartUpViewDidFinish(const core::Notification& notification) {
    // Only this delegate's own start-up screen ends its start-up (another delegate of the same
    // process, in tests, has a screen of its own).
    if (notification.object && notification.object != _startUpViewController.get()) return;
    std::shared_ptr<FrameworkManager> manager = FrameworkManager::sharedFrameworkManager();
    if (_meModule && _meModule->shouldPresentLoginViewController()) {
        // Nobody has logged in yet: the login flow comes; the account hand-over goes on from it.
        switchToViewController(_meModule->loginViewController());
        launchScreenShown();
        return;
    }
    if (_meModule && _meModule->currentUser() && _database) {
        UserEntity user = _database->createOrUpdateUserFromLoginModel(*_meModule->currentUser());
        if (user) {
            manager->setCurrentUserEntity(user);
            if (!user.isAnonymousUser() && !_refusedLoginAlert) syncSessions();
        }
    }
    if (_refusedLoginAlert) {
        // The service refused the restored login while the start-up screen was up: the login
        // flow with its alert comes instead of the tabs, which would show the account as
        // logged in.
        bringInRefusedLogin();
        launchScreenShown();
        return;
    }
    showMainView();
    if (_pullNotificationRequester) _pullNotificationRequester->fetchPullNotifications();
    launchScreenShown();
}

void RizareAppDelegate::meModuleDisplayLoginModuleViewController(
    ZVMeModule&, const std::shared_ptr<ZVLoginModuleViewController>& controller) {
    if (window() && controller) window()->setRootViewController(controller);
}

// ---------------------------------------------------------------------------------------------
// Main screen

void RizareAppDelegate::switchToViewController(const std::shared_ptr<ui::ViewController>& controller) {
    if (!window()) return;
    // The login flow fades in; every other screen replaces the root at once.
    if (std::dynamic_pointer_cast<ZVLoginModuleViewController>(controller)) {
        std::weak_ptr<ui::Window> weakWindow = window();
        ui::View::transition(window(), kLoginTransitionDuration, ui::AnimationOption::TransitionCrossDissolve,
                             [weakWindow, controller] {
                                 if (auto w = weakWindow.lock()) w->setRootViewController(controller);
                             });
        return;
    }
    window()->setRootViewController(controller);
}

// ---------------------------------------------------------------------------------------------
// Workout completion

bool RizareAppDelegate::logWorkoutForTrainingsDay(const std::shared_ptr<const LoggableWorkout>& workout,
                                                  const TrainingsDayEntity& trainingsDay) {
    // Only a stored workout is a finished session: one the store refused is not reported as
    // saved, and there is nothing new to upload.
    if (!_database ||
        !_database->logWorkoutForUserAndTrainingsDay(
            workout, FrameworkManager::sharedFrameworkManager()->currentUserEntity(), trainingsDay)) {
        core::logError(kLog, "the workout could not be stored");
        noteWorkoutNotStored();
        return false;
    }
    sdk::Analytics::shared().logEvent("SportSession.Finished");
    sdk::RewardsService::shared().logAction("session_saved");
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    core::DispatchQueue::main()->after(kSyncDelayAfterLogging, [weakSelf] {
        if (auto self = weakSelf.lock()) self->syncSessions();
    });
    return true;
}

void RizareAppDelegate::setNextTrainingReminder() {
    clearNextTrainingReminder();
    std::shared_ptr<FrameworkManager> manager = FrameworkManager::sharedFrameworkManager();
    const UserEntity& user = manager->currentUserEntity();
    std::optional<core::Date> next = user ? user.nextTraining() : std::nullopt;
    if (!next) return;

    std::shared_ptr<RizareSettings> settings = manager->settings();
    std::optional<core::Date> time = settings->trainingReminderTime();
    if (!time) {
        time = DateUtils::dateWithYearMonthDayHourMinuteSecond(
            DateUtils::year(next), DateUtils::month(next), DateUtils::day(next), kDefaultReminderHour, 0, 0);
        settings->setTrainingReminderTime(time);
    }
    settings->setEnableTrainingReminder(true);
    manager->saveSettings();

    device::LocalNotification reminder;
    reminder.fireDate = DateUtils::dateWithYearMonthDayHourMinuteSecond(
        DateUtils::year(next), DateUtils::month(next), DateUtils::day(next), DateUtils::hour(time),
        DateUtils::minute(time), 0);
    reminder.timeZone = core::Calendar::defaultTimeZoneId();
    reminder.alertBody = localized("Your next training is due!", "Your next training is due!");
    reminder.alertAction = localized("Open", "Open");
    reminder.soundName = device::kDefaultNotificationSoundName;
    reminder.userInfo[kNextTrainingReminderKey] = core::Value(LocalizedExercisePlural());
    device::Application::shared().scheduleLocalNotification(reminder);
}

void RizareAppDelegate::clearNextTrainingReminder() {
    // The reminder is recognised by its key alone: the value is the exercise name in the
    // language of the day it was scheduled, which no longer matches after a language change.
    device::Application& application = device::Application::shared();
    for (const device::LocalNotification& notification : application.scheduledLocalNotifications())
        if (notification.userInfo.count(kNextTrainingReminderKey))
            application.cancelLocalNotification(notification);
}

std::optional<LevelProgress> RizareAppDelegate::currentLevelProgres() {
    if (!_database) return std::nullopt;
    return LevelProgress::levelProgressForUser(
        FrameworkManager::sharedFrameworkManager()->currentUserEntity(), *_database);
}

void RizareAppDelegate::syncSessions() {
    ++_syncSessionsCount;
    const UserEntity& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (!user || user.isAnonymousUser()) return;
#ifdef RIZARE_HAS_SERVER
    if (_server) _server->syncWorkoutsForUser(user);
#endif
}

void RizareAppDelegate::startRewardsService() {
    sdk::RewardsService& rewards = sdk::RewardsService::shared();
    rewards.start(
        core::Config::shared().required("rewards.appKey", "The rewards service is off").value_or(""));
    rewards.setUserUpdatedHandler([](const sdk::RewardsService::User&) {
        core::NotificationCenter::defaultCenter().post(UpdateSessionMBadgeNotification);
    });
}
