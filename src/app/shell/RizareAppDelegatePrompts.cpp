// The launch's outside services and prompts: the crash reporter, the notices of the web
// service, the rating prompt with its trigger after a workout, and the partner link.
#include "app/shell/RizareAppDelegate.h"

#include "app/framework/FrameworkManager.h"
#include "app/notices/ZVPullNotificationViewController.h"
#include "app/notices/ZVPullNotificationsRequester.h"
#include "app/partner/MyFitnessPalHandler.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "app/rating/ZVAppirater.h"
#include "app/rating/ZVRateViewPresenter.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/MainViewController.h"
#include "app/social/RizareSocial.h"
#include "common/ConfiguredServices.h"
#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "sdk/CrashReporter.h"
#include "sdk/RewardsService.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

constexpr char kRatingPromptIdentifier[] = "rate-app";
constexpr int32_t kDeclinedPromptInterval = 5;

} // namespace

void RizareAppDelegate::setupCrashReporter() {
    sdk::CrashReporter& reporter = sdk::CrashReporter::shared();
    reporter.setAutomaticSubmissionEnabled(true);
    reporter.startWithIdentifier(
        core::Config::shared().required("crashReporter.identifier", "Crash reports are off").value_or(""));
}

void RizareAppDelegate::setupPullNotifications() {
    _pullNotificationRequester = ZVPullNotificationsRequester::create();
    _pullNotificationRequester->startRequesterWithNotificationsResultBlock(
        [](const std::vector<ZVNetworkNotification>& notifications) {
            ZVPullNotificationViewController::handleNotifications(notifications);
        });
}

void RizareAppDelegate::setupMyFitnessPalHandler() {
    _myFitnessPalHandler = MyFitnessPalHandler::create();
    // The partner screen sends a user without an account to the login flow.
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    MyFitnessPalViewController::setShowLoginViewHandler([weakSelf] {
        if (auto self = weakSelf.lock()) self->showLoginFromPartnerScreen();
    });
}

void RizareAppDelegate::showLoginFromPartnerScreen() {
    if (!_meModule) return;
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    // The partner screen, and the settings it may be shown in, go with the root they were
    // presented over: left presented, they would keep the tabs from presenting anything once
    // the tabs are back.
    auto showLogin = [weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->_meModule) return;
        self->dismissWhatTheRootPresentsThen([weakSelf] {
            auto self = weakSelf.lock();
            if (self && self->_meModule)
                self->meModuleDisplayLoginModuleViewController(*self->_meModule,
                                                               self->_meModule->loginViewController());
        });
    };
    auto home = std::dynamic_pointer_cast<MainViewController>(_mainController);
    if (!home || !home->isWorkoutActive()) return showLogin();
    // A workout under way is not dropped with the tabs: the partner screen over it goes, the
    // workout ends as Stop & Save ends it (stored, its summary shown), and the login flow
    // follows once the workout's screen has gone, in the orientation it is laid out for.
    auto partner = _myFitnessPalConnectScreen.lock();
    auto under = partner ? partner->presentingViewController() : nullptr;
    std::weak_ptr<MainViewController> weakHome = home;
    auto endWorkout = [weakHome, showLogin] {
        if (auto home = weakHome.lock())
            home->stopAndSaveWorkoutThen(showLogin);
        else
            showLogin();
    };
    if (under)
        under->dismissViewControllerAnimated(false, endWorkout);
    else
        endWorkout();
}

// ---------------------------------------------------------------------------------------------
// Rating prompt

void RizareAppDelegate::setupAppirater() {
    std::string name;
    if (auto bundle = core::Bundle::main()) name = bundle->infoString("CFBundleDisplayName").value_or("");
    const std::string rateUrl = FitnessApps::rateUrl();
    ZVLocalization& texts = *ZVLocalization::sharedLocalization();
    const std::string title = texts.localizedFormatWithKeyComment("Rate %@", "rate dialog title", name);
    const std::string message = texts.localizedFormatWithKeyComment(
        "If you enjoy using Zelvor %@, please rate us 5 stars in the App Store.", "rate dialog message",
        name);
    auto presenter =
        ZVRateViewPresenter::initWithTitleMessageCancelButtonTitleRemindLaterButtonTitleRateButtonTitle(
            title, message, localized("No, Thanks", "rate dialog buton"), std::nullopt,
            localized("Rate 5 Stars!", "rate dialog button"));
    presenter->addRateViewPresenterDelegate(
        std::static_pointer_cast<ZVRateViewPresenterDelegate>(shared_from_this()));
    _appirater = ZVAppirater::initWithIdentifierRateViewPresenter(kRatingPromptIdentifier, presenter);
    // Without a web portal there is no rating address: the prompt then opens nothing.
    _appirater->setRateURLString(rateUrl.empty() ? std::nullopt : std::optional<std::string>(rateUrl));
    _appirater->setResetCancelOnUpdate(true);
    _appirater->setResetRemindMeLaterOnUpdate(true);
    _appirater->setResetRateOnUpdate(true);
    _appirater->setResetEventCountOnUpdate(true);
    _appirater->setConditionCheckBlock([](std::optional<core::Date>, std::optional<core::Date>,
                                          std::optional<core::Date>, bool declined, bool, bool rated,
                                          int32_t eventCount) {
        if (rated) return false;
        if (declined) return (eventCount - 1) % kDeclinedPromptInterval == 0;
        return eventCount == 1;
    });
}

void RizareAppDelegate::triggerAppRating() {
    if (!FrameworkManager::sharedFrameworkManager()->settings()->showRateDialog()) return;
    if (_appirater) _appirater->eventHappended();
}

void RizareAppDelegate::rateViewPresenterDidDismissWithButton(ZVRateViewPresenter&, int32_t button) {
    if (button != ZVRateViewButtonRate) return;
    sdk::RewardsService::shared().logAction("review_app");
    // Without a rating address the prompt opens nothing: the user is told why.
    ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::StoreRating);
}
