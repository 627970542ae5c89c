// The account hand-over: the login flow, the account's local user and its workouts, logout,
// and rejected stored logins.
#include "app/shell/RizareAppDelegate.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/notices/ZVPullNotificationsRequester.h"
#include "app/shell/StartUpViewController.h"
#include "common/ZVAdXHandler.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"

#if __has_include("app/server/RizareServer.h")
#include "app/server/RizareServer.h"
#define RIZARE_HAS_SERVER 1
#endif
#if __has_include("app/shell/MainViewController.h")
#include "app/shell/MainViewController.h"
#define RIZARE_HAS_WORKOUT_HOME 1
#endif

#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "sdk/Analytics.h"
#include "ui/AlertView.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace {

constexpr char kAccountLog[] = "app";
constexpr double kAccountTransitionDuration = 0.5;

} // namespace

// ---------------------------------------------------------------------------------------------
// Me-module user delegate

void RizareAppDelegate::meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& account) {
    if (!account || !_database) return;
    std::shared_ptr<FrameworkManager> manager = FrameworkManager::sharedFrameworkManager();
    UserEntity user = _database->createOrUpdateUserFromLoginModel(*account);
    if (user) manager->setCurrentUserEntity(user);
    // Logged in anew: a refusal from here on is one of this login.
    _refusedLoginAlert.reset();
    _listenToUserAuthenticationFailure();
    takeOwnershipOfAnonymousWorkouts();
    syncSessions();
    sdk::Analytics::shared().logEvent(
        "App.Login", core::Dictionary{{"LoginType", account->isFacebookUser() ? "Facebook" : "Normal"}});
    // Install attribution is there only when tracking was switched on.
    if (auto attribution = ZVAdXHandler::defaultHandler())
        attribution->sendEventWithData("App.Login", account->isFacebookUser() ? "Facebook" : "Email");
    showMainView();
    if (_pullNotificationRequester) _pullNotificationRequester->fetchPullNotifications();
    const UserEntity& current = manager->currentUserEntity();
    bool downloading = false;
#ifdef RIZARE_HAS_SERVER
    downloading = _server && _server->isDownloadActive();
#endif
    if (current && current.trainingsPlanLevel() == 0 && !downloading) {
#ifdef RIZARE_HAS_WORKOUT_HOME
        if (auto home = std::dynamic_pointer_cast<MainViewController>(_mainController))
            home->showLevelChooser();
#endif
    }
}

void RizareAppDelegate::meModuleDidRegisterUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {
    if (auto attribution = ZVAdXHandler::defaultHandler()) attribution->sendEvent("App.Register");
}

void RizareAppDelegate::meModuleDidLogoutUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {
    FrameworkManager::sharedFrameworkManager()->logout();
    _ignoreUserAuthenticationFailure();
    _refusedLoginAlert.reset();
}

void RizareAppDelegate::meModuleWillRemindUserLaterToLogin(ZVMeModule&,
                                                           const std::shared_ptr<ZVDatabaseUser>&) {
    // Nobody is logged in any more: a rejected login of the account left behind must not
    // bring the login flow back.
    _ignoreUserAuthenticationFailure();
    _refusedLoginAlert.reset();
    std::shared_ptr<FrameworkManager> manager = FrameworkManager::sharedFrameworkManager();
    UserEntity anonymous = _database ? _database->anonymousUser() : UserEntity();
    if (anonymous) manager->setCurrentUserEntity(anonymous);
    showMainView();
    if (_pullNotificationRequester) _pullNotificationRequester->fetchPullNotifications();
    if (anonymous && anonymous.trainingsPlanLevel() == 0) {
#ifdef RIZARE_HAS_WORKOUT_HOME
        if (auto home = std::dynamic_pointer_cast<MainViewController>(_mainController))
            home->showLevelChooser();
#endif
    }
}

void RizareAppDelegate::meModuleDidUpdateUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>& account) {
    if (!account || !_database) return;
    UserEntity user = _database->updateUserFromUserInfo(*account);
    if (user) FrameworkManager::sharedFrameworkManager()->setCurrentUserEntity(user);
}

void RizareAppDelegate::takeOwnershipOfAnonymousWorkouts() {
    if (!_database || _database->anonymousWorkouts().empty()) return;
    UserEntity current = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    UserEntity anonymous = _database->anonymousUser();
    if (!current || !anonymous || current.isAnonymousUser()) return;
    // A hand-over the store refuses is taken back whole: the workouts and the plan stay with the
    // anonymous user, and the next login tries again.
    if (!_database->assignAnonymousWorkoutsToUser(current)) {
        core::logError(kAccountLog, "the anonymous workouts could not be handed to the account");
        return;
    }
    current.setTrainingsPlan(anonymous.trainingsPlan());
    current.setTrainingsPlanLevel(anonymous.trainingsPlanLevel());
    current.setTrainingsDayCanceledOrCompletedOn(anonymous.trainingsDayCanceledOrCompletedOn());
    current.setLastCanceledTrainingsPlanDay(anonymous.lastCanceledTrainingsPlanDay());
    current.setLastCompletedTrainingsPlanDay(anonymous.lastCompletedTrainingsPlanDay());
    current.setNextTraining(anonymous.nextTraining());
    if (!saveContext())
        core::logError(kAccountLog, "the workouts taken over from the anonymous user were not saved");
}

// ---------------------------------------------------------------------------------------------
// The login flow

void RizareAppDelegate::showLoginViewWithCompletion(std::function<void()> completion) {
    if (!_meModule || !window()) return;
    std::shared_ptr<ZVLoginModuleViewController> login = _meModule->loginViewController();
    std::weak_ptr<ui::Window> weakWindow = window();
    ui::View::transition(
        window(), kAccountTransitionDuration, ui::AnimationOption::TransitionCrossDissolve,
        [weakWindow, login] {
            if (auto w = weakWindow.lock()) w->setRootViewController(login);
        },
        [completion](bool) {
            if (completion) completion();
        });
}

// ---------------------------------------------------------------------------------------------
// Rejected stored logins

void RizareAppDelegate::_listenToUserAuthenticationFailure() {
    std::shared_ptr<ZVNetworkEngine> engine = ZVNetworkEngine::defaultEngine();
    std::weak_ptr<ZVNetworkEngine> weakEngine = engine;
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    // A new login while listening keeps the handler's number: the calls queued just before it
    // (the Me module loads the account's profile before it tells of the login) are refused for
    // the same credentials, and the engine tells only the first refusal.
    if (_rejectedLoginHandler == 0) _rejectedLoginHandler = ++_rejectedLoginHandlerCount;
    const uint64_t handler = _rejectedLoginHandler;
    engine->setUserAuthenticationFailedBlock([weakEngine, weakSelf, handler] {
        core::runOnMain([weakEngine, weakSelf, handler] {
            auto self = weakSelf.lock();
            // Requests queued before a logout or a "Remind Me Later" still carry a handler that
            // was removed since.
            if (!self || self->_rejectedLoginHandler != handler) return;
            if (auto engine = weakEngine.lock()) engine->cancelAllRequests();
            self->loginWasRefused();
        });
    });
}

void RizareAppDelegate::_ignoreUserAuthenticationFailure() {
    _rejectedLoginHandler = 0;
    ZVNetworkEngine::defaultEngine()->setUserAuthenticationFailedBlock(nullptr);
}

bool RizareAppDelegate::isListeningToUserAuthenticationFailure() const {
    return _rejectedLoginHandler != 0 &&
           static_cast<bool>(ZVNetworkEngine::defaultEngine()->userAuthenticationFailedBlock());
}

void RizareAppDelegate::loginWasRefused() {
    // Another refusal before the account logged in again adds nothing: the login flow and its
    // alert are there, or on their way.
    if (_refusedLoginAlert) return;
    const UserEntity& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    const bool facebook = user && user.isFacebookUser();
    const std::string title =
        facebook ? localized("Your Facebook login has expired", "Your Facebook login has expired")
                 : localized("Incorrect email or password.", "Incorrect email or password.");
    const std::string message =
        facebook ? localized("Please re-login with your Facebook account to continue using Facebook.",
                             "Please re-login with your Facebook account to continue using Facebook.")
                 : localized("It seems that your password/email has changed. Please login again.",
                             "It seems that your password/email has changed. Please login again.");
    _refusedLoginAlert = std::make_pair(title, message);
    showRefusedLogin();
}

void RizareAppDelegate::showRefusedLogin() {
    if (!_refusedLoginAlert || !window()) return;
    // The start-up screen's end puts up the login flow in place of the tabs; a login flow
    // brought in now would be replaced by them.
    if (_startUpViewController && window()->rootViewController() == _startUpViewController) return;
#ifdef RIZARE_HAS_WORKOUT_HOME
    // A workout under way needs no service: it goes on, and the login flow comes once its
    // screen has gone (the workout is stored and settled first).
    if (auto home = std::dynamic_pointer_cast<MainViewController>(_mainController);
        home && home->isWorkoutActive() && window()->rootViewController() == _tabBarController) {
        std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
        home->whenWorkoutEnded([weakSelf] {
            if (auto self = weakSelf.lock()) self->showRefusedLogin();
        });
        return;
    }
#endif
    bringInRefusedLogin();
}

void RizareAppDelegate::bringInRefusedLogin() {
    const std::string title = _refusedLoginAlert->first;
    const std::string message = _refusedLoginAlert->second;
    // After the fade has ended, and after the turn that ended it, so that the flow's own
    // screens are up first.
    auto showAlert = [title, message] {
        core::DispatchQueue::main()->async(
            [title, message] { ui::AlertView::create(title, message, {}, localized("OK", "OK"))->show(); });
    };
    // A login flow that is the root already (being put up, or the one the person is in) stays.
    if (std::dynamic_pointer_cast<ZVLoginModuleViewController>(window()->rootViewController())) {
        showAlert();
        return;
    }
    std::weak_ptr<RizareAppDelegate> weakSelf = shared_from_this();
    dismissWhatTheRootPresentsThen([weakSelf, showAlert] {
        if (auto self = weakSelf.lock()) self->showLoginViewWithCompletion(showAlert);
    });
}

void RizareAppDelegate::dismissWhatTheRootPresentsThen(std::function<void()> then) {
    auto root = window() ? window()->rootViewController() : nullptr;
    if (root && root->presentedViewController())
        root->dismissViewControllerAnimated(false, std::move(then));
    else if (then)
        then();
}
