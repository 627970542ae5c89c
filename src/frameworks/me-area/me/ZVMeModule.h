#pragma once
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "frameworks/me-area/me/ZVMeModuleUserDelegate.h"

#include "core/NotificationCenter.h"

#include <memory>
#include <vector>

namespace core {
class DispatchQueue;
}
namespace ui {
class BarButtonItem;
}
class ZVDatabaseUser;
class ZVMeModule;
class ZVNetworkEngine;
class ZVNetworkUser;
class ZVMNavigationController;
class ZVMeViewController;
class BadgeDetailViewController;

// The application shell's side of the Me area: shows what the module asks it to show.
class ZVMeModuleUIDelegate {
public:
    virtual ~ZVMeModuleUIDelegate() = default;
    virtual void meModuleDisplayLoginModuleViewController(
        ZVMeModule& module, const std::shared_ptr<ZVLoginModuleViewController>& controller) = 0;
    // Never sent by the module.
    virtual void meModuleWillDisplaySettingsViewController(ZVMeModule& module) = 0;
    virtual void meModuleSettingsButtonPressed(ZVMeModule& module) = 0;
    // Optional: shows the screen of newly awarded badges.
    virtual void meModuleDisplayNewBadgesViewControllerWithNewBadges(
        ZVMeModule& /*module*/, const std::shared_ptr<BadgeDetailViewController>& /*controller*/,
        const ZVMGamificationBadges& /*badges*/) {}
};

// Owns the application's current account user: restores it at start-up ("user/localId"),
// adopts the user the login flow hands back, logs out, follows the web service's changes of
// the user, and tells its user delegates of every change. Delegate list changes and
// deliveries are queued on the main queue, so delegates hear of changes in the order they
// were added, after the caller returns. Main thread only.
class ZVMeModule : public ZVMeModuleUserDelegate,
                   public ZVMGamificationModuleDelegate,
                   public ZVLoginModuleViewControllerDelegate,
                   public ZVMNotLoggedInViewControllerDelegate,
                   public std::enable_shared_from_this<ZVMeModule> {
public:
    static constexpr char kCurrentUserDefaultsKey[] = "user/localId";

    // The module on the shared engine and the shared gamification module.
    static std::shared_ptr<ZVMeModule> create();
    // A module on engines of its own (tests).
    static std::shared_ptr<ZVMeModule> create(std::shared_ptr<ZVNetworkEngine> engine,
                                              std::shared_ptr<ZVMGamificationModule> gamificationModule);
    ~ZVMeModule() override;

    void setUiDelegate(const std::shared_ptr<ZVMeModuleUIDelegate>& delegate) { _uiDelegate = delegate; }
    std::shared_ptr<ZVMeModuleUIDelegate> uiDelegate() const { return _uiDelegate.lock(); }

    // Delegates are held weakly; the same one may be added twice (and is told twice).
    void addUserDelegate(const std::shared_ptr<ZVMeModuleUserDelegate>& delegate);
    // Removes the first occurrence.
    void removeUserDelegate(const std::shared_ptr<ZVMeModuleUserDelegate>& delegate);

    // Hands the gamification module the current user, this module as delegate and the engine,
    // then adds it as user delegate.
    void enableGamificationModule();

    // Never none after creation.
    std::shared_ptr<ZVDatabaseUser> currentUser() const { return _currentUser; }
    // Stores, saves and remembers the user, then tells didUpdateUser.
    void setCurrentUser(const std::shared_ptr<ZVDatabaseUser>& user);
    void userLoggedIn(const std::shared_ptr<ZVDatabaseUser>& user) { setCurrentUser(user); }
    // True while nobody is logged in.
    bool shouldPresentLoginViewController() const;

    // The Me tab: built on the first call, with the Me screen as root for a logged-in user and
    // the not-logged-in screen for the local user.
    std::shared_ptr<ZVMNavigationController> meDashboardViewController();
    // A new login flow each call, with the engine, the default steps and this module as its
    // delegate; the module keeps the last one.
    std::shared_ptr<ZVLoginModuleViewController> loginViewController();
    // The settings button of both root screens.
    const std::shared_ptr<ui::BarButtonItem>& settingsButton() const { return _settingsButton; }

    // Cuts the account's requests still on their way, logs out on the service and, without
    // waiting for its answer, forgets the stored user and its secrets and tells didLogoutUser.
    void logoutUser();

    // ---- From the login flow ----
    // After an e-mail login, a social-network login or a registration.
    void userChangedTo(const std::shared_ptr<ZVDatabaseUser>& user) override;
    void didRegisterUser(const std::shared_ptr<ZVDatabaseUser>& user) override;
    // None when the user chose to be reminded later.
    void loginModuleViewControllerDidFinishWithUser(ZVLoginModuleViewController* controller,
                                                    const std::shared_ptr<ZVDatabaseUser>& user) override;
    void loginModuleViewControllerLogoutUser(ZVLoginModuleViewController* controller) override;
    void loginModuleViewControllerDidShowWithLoginModuleType(ZVLoginModuleViewController* controller,
                                                             int type) override;

    // ---- From the not-logged-in screen and the settings button ----
    void notLoggedInViewControllerloginOrSingupButtonPressed(ZVMNotLoggedInViewController* screen) override;
    void onSettingsButtonPressed();

    // ---- As its own user delegate ----
    void meModuleDidLoginUser(ZVMeModule& module, const std::shared_ptr<ZVDatabaseUser>& user) override;
    void meModuleWillRemindUserLaterToLogin(ZVMeModule& module,
                                            const std::shared_ptr<ZVDatabaseUser>& user) override;

    // ---- From the gamification module ----
    void didReceiveNewBadgesAfterSessionUpload(const std::optional<ZVMGamificationBadges>& badges) override;

private:
    using Delivery = void (ZVMeModuleUserDelegate::*)(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&);

    ZVMeModule(std::shared_ptr<ZVNetworkEngine> engine,
               std::shared_ptr<ZVMGamificationModule> gamificationModule);
    void init();

    void handleUserFromLoginModule(const std::shared_ptr<ZVDatabaseUser>& user);
    void loadUserData();
    void applyNetworkUser(ZVNetworkUser& networkUser);
    std::shared_ptr<ZVMeViewController> meViewController();
    std::shared_ptr<ZVMNotLoggedInViewController> notLoggedInViewController();
    void writeCurrentUserId();
    void removeCurrentUserId();
    // The logout's end: no stored current user, the account's password and token cleared.
    void forgetCurrentUser();
    void giveEngineCurrentUser();
    // The flow has ended for this module: it hears nothing more of it.
    void detachFromLoginFlow();

    void notifyLoginUser();
    void notifyRemindLater();
    void notifyLogoutUser();
    void notifyRegisterUser();
    void notifyUpdatedUser();
    void notify(Delivery delivery);

    std::vector<std::weak_ptr<ZVMeModuleUserDelegate>> _userDelegates;
    std::shared_ptr<ZVNetworkEngine> _networkEngine;
    std::shared_ptr<ZVMGamificationModule> _gamificationModule;
    std::shared_ptr<ZVMNavigationController> _meDashboardViewController;
    std::shared_ptr<ZVMeViewController> _meViewController;
    std::shared_ptr<ZVMNotLoggedInViewController> _notLoggedInViewController;
    std::shared_ptr<ZVLoginModuleViewController> _loginViewController;
    std::shared_ptr<core::DispatchQueue> _syncQueue;
    std::shared_ptr<ZVDatabaseUser> _currentUser;
    std::weak_ptr<ZVMeModuleUIDelegate> _uiDelegate;
    core::Observation _userDataChangedObservation;
    std::shared_ptr<ui::BarButtonItem> _settingsButton;
};
