#include "frameworks/me-area/me/ZVMeModule.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/database/ZVNetworkUserPersistentUser.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMNavigationController.h"
#include "frameworks/me-area/me/ZVMStoryboard.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "common/ZVEventLog.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "store/Predicate.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/NavigationItem.h"

#include <algorithm>

namespace {
constexpr char kLogComponent[] = "MeModule";
constexpr char kSettingsButtonImage[] = "me_navbar_icon_settings.png";

// The account's changes stay in memory for this run when its store refuses them (the save
// rolled them back there); a later start reads what the store holds.
void saveOrLog(ZVDatabaseUser& user, const char* what) {
    if (!user.save()) core::logError(kLogComponent, "the account user could not be stored (%@)", what);
}
} // namespace

std::shared_ptr<ZVMeModule> ZVMeModule::create() {
    return create(ZVNetworkEngine::defaultEngine(), ZVMGamificationModule::defaultModule());
}

std::shared_ptr<ZVMeModule> ZVMeModule::create(std::shared_ptr<ZVNetworkEngine> engine,
                                               std::shared_ptr<ZVMGamificationModule> gamificationModule) {
    std::shared_ptr<ZVMeModule> module(new ZVMeModule(std::move(engine), std::move(gamificationModule)));
    module->init();
    return module;
}

ZVMeModule::ZVMeModule(std::shared_ptr<ZVNetworkEngine> engine,
                       std::shared_ptr<ZVMGamificationModule> gamificationModule)
    : _networkEngine(std::move(engine))
    , _gamificationModule(std::move(gamificationModule)) {}

ZVMeModule::~ZVMeModule() = default;

void ZVMeModule::init() {
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
    _syncQueue = core::DispatchQueue::main();

    // Without its store the module still needs a user: one kept in memory for this run, and
    // the stored id is left for a later start that can read the store again.
    const bool stored = ZVDatabase::isStoreOpenForDatabaseClass(ZVDatabaseUser::databaseClass());
    auto storedId = core::UserDefaults::standard().stringForKey(kCurrentUserDefaultsKey);
    if (stored && storedId) {
        _currentUser = ZVDatabaseUser::findByObjectId(*storedId);
        if (!_currentUser) ZVEventLog::sharedLog()->logEvent("CoreData.UserNotFound");
    }
    if (!_currentUser && stored) {
        // A new default user the store refuses is not kept: the one in memory below serves.
        auto placeholder = ZVDatabaseUser::defaultUser();
        if (placeholder && placeholder->save()) {
            _currentUser = placeholder;
            writeCurrentUserId();
        }
    }
    if (!_currentUser) {
        core::logError(kLogComponent, "the account store cannot be used; the user is kept in memory");
        _currentUser = ZVDatabaseUser::createTransientEntity();
        _currentUser->setDefaultValues();
    }

    giveEngineCurrentUser();

    std::weak_ptr<ZVMeModule> weakSelf = weak_from_this();
    _userDataChangedObservation = core::NotificationCenter::defaultCenter().addObserver(
        ZVNUserDataChanged, nullptr, [weakSelf](const core::Notification& notification) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto it = notification.userInfo.find(ZVNUserDataChangedUserKey);
            if (it == notification.userInfo.end()) return;
            auto networkUser = it->second.object<ZVNetworkUser>();
            if (!networkUser) return;
            // A user record whose stores were let go is read no more.
            if (self->_currentUser->hasLostItsStore()) return;
            // Only the current user's own data: an answer for an account that is no longer
            // current must not overwrite this user's record.
            if (networkUser->globalId() != self->_currentUser->globalId()) return;
            // The notification's user is shared with the request that posted it.
            ZVNetworkUser copy(*networkUser);
            self->applyNetworkUser(copy);
        });

    addUserDelegate(shared_from_this());

    _settingsButton = ui::BarButtonItem::createWithImage(ui::Image::named(kSettingsButtonImage),
                                                         ui::BarButtonItemStyle::Bordered);
    _settingsButton->setAction([weakSelf](ui::BarButtonItem&) {
        if (auto self = weakSelf.lock()) self->onSettingsButtonPressed();
    });
}

void ZVMeModule::addUserDelegate(const std::shared_ptr<ZVMeModuleUserDelegate>& delegate) {
    std::weak_ptr<ZVMeModule> weakSelf = weak_from_this();
    std::weak_ptr<ZVMeModuleUserDelegate> weakDelegate = delegate;
    _syncQueue->async([weakSelf, weakDelegate] {
        if (auto self = weakSelf.lock()) self->_userDelegates.push_back(weakDelegate);
    });
}

void ZVMeModule::removeUserDelegate(const std::shared_ptr<ZVMeModuleUserDelegate>& delegate) {
    std::weak_ptr<ZVMeModule> weakSelf = weak_from_this();
    const ZVMeModuleUserDelegate* target = delegate.get();
    _syncQueue->async([weakSelf, target] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto& list = self->_userDelegates;
        auto it = std::find_if(list.begin(), list.end(),
                               [target](const auto& entry) { return entry.lock().get() == target; });
        if (it != list.end()) list.erase(it);
    });
}

void ZVMeModule::enableGamificationModule() {
    ZVMGamificationModule::setupDatabaseStack();
    _gamificationModule->setCurrentUser(_currentUser);
    _gamificationModule->setDelegate(shared_from_this());
    _gamificationModule->setNetworkEngine(_networkEngine);
    addUserDelegate(_gamificationModule);
}

void ZVMeModule::setCurrentUser(const std::shared_ptr<ZVDatabaseUser>& user) {
    if (!user) return;
    _currentUser = user;
    saveOrLog(*_currentUser, "new current user");
    writeCurrentUserId();
    notifyUpdatedUser();
}

bool ZVMeModule::shouldPresentLoginViewController() const {
    return _currentUser->isLocal();
}

std::shared_ptr<ZVMNavigationController> ZVMeModule::meDashboardViewController() {
    if (_meDashboardViewController) return _meDashboardViewController;
    std::shared_ptr<ui::ViewController> root;
    if (shouldPresentLoginViewController())
        root = notLoggedInViewController();
    else
        root = meViewController();
    _meDashboardViewController = ZVMNavigationController::create(root);
    return _meDashboardViewController;
}

std::shared_ptr<ZVMeViewController> ZVMeModule::meViewController() {
    if (_meViewController) return _meViewController;
    _meViewController =
        ZVMStoryboard::instantiate<ZVMeViewController>(ZVMeViewController::kStoryboardIdentifier);
    if (!_meViewController) return nullptr;
    _meViewController->setUser(_currentUser);
    _meViewController->setGamificationModule(_gamificationModule);
    _meViewController->setNetworkEngine(_networkEngine);
    _meViewController->navigationItem()->setRightBarButtonItem(_settingsButton);
    addUserDelegate(_meViewController);
    return _meViewController;
}

std::shared_ptr<ZVMNotLoggedInViewController> ZVMeModule::notLoggedInViewController() {
    if (_notLoggedInViewController) return _notLoggedInViewController;
    _notLoggedInViewController = ZVMStoryboard::instantiate<ZVMNotLoggedInViewController>(
        ZVMNotLoggedInViewController::kStoryboardIdentifier);
    if (!_notLoggedInViewController) return nullptr;
    _notLoggedInViewController->setDelegate(
        std::static_pointer_cast<ZVMNotLoggedInViewControllerDelegate>(shared_from_this()));
    _notLoggedInViewController->navigationItem()->setRightBarButtonItem(_settingsButton);
    return _notLoggedInViewController;
}

std::shared_ptr<ZVLoginModuleViewController> ZVMeModule::loginViewController() {
    _loginViewController = ZVLoginModuleViewController::create("ZVLoginModuleViewController");
    _loginViewController->setNetworkEngine(_networkEngine);
    _loginViewController->setCustomRegisterViewControllers(std::nullopt);
    _loginViewController->setLoginDelegate(
        std::static_pointer_cast<ZVLoginModuleViewControllerDelegate>(shared_from_this()));
    return _loginViewController;
}

void ZVMeModule::detachFromLoginFlow() {
    if (_loginViewController) _loginViewController->setLoginDelegate({});
}

void ZVMeModule::logoutUser() {
    // The account's requests still on their way end here (their owners hear of a cancellation):
    // what they would bring back is for nobody now, and the logout goes out at once instead of
    // waiting behind them on the one-at-a-time queue. Without an account (the engine speaks for
    // nobody) the requests on their way are the application's own, and go on.
    if (auto speaksFor = _networkEngine->user(); speaksFor && speaksFor->globalId() != 0)
        _networkEngine->cancelAllRequests();
    // Queued while the engine still speaks for the account; its answer, whatever it is, changes
    // nothing here.
    _networkEngine->logoutWithSuccessError([](std::shared_ptr<ZVNSuccessResponse>) {},
                                           [](std::shared_ptr<ZVNErrorResponse>) {});
    // The account is gone for the application from now on, not once a slow service answers:
    // nothing of it is shown or synced meanwhile.
    forgetCurrentUser();
}

void ZVMeModule::userChangedTo(const std::shared_ptr<ZVDatabaseUser>& user) {
    core::logDebug(kLogComponent, "userChangedTo");
    handleUserFromLoginModule(user);
    detachFromLoginFlow();
}

void ZVMeModule::didRegisterUser(const std::shared_ptr<ZVDatabaseUser>&) {
    notifyRegisterUser();
}

void ZVMeModule::loginModuleViewControllerDidFinishWithUser(ZVLoginModuleViewController*,
                                                            const std::shared_ptr<ZVDatabaseUser>& user) {
    core::logDebug(kLogComponent, "loginModuleViewControllerDidFinishWithUser");
    handleUserFromLoginModule(user);
    detachFromLoginFlow();
}

void ZVMeModule::loginModuleViewControllerLogoutUser(ZVLoginModuleViewController*) {
    forgetCurrentUser();
    core::logDebug(kLogComponent, "loginModuleViewControllerLogoutUser");
    detachFromLoginFlow();
}

void ZVMeModule::forgetCurrentUser() {
    removeCurrentUserId();
    // At once, before the delegates hear of the logout in a later turn: an answer of the
    // account's that is on its way through the main queue finds its user gone and is dropped.
    _gamificationModule->setCurrentUser(nullptr);
    // Without its password and token the logged-out account cannot be logged back in silently
    // by a later re-login of the engine, and its secrets are not kept on the device.
    if (_currentUser) {
        _currentUser->setPassword(std::nullopt);
        _currentUser->setFacebookAccessToken(std::nullopt);
        saveOrLog(*_currentUser, "logout");
    }
    notifyLogoutUser();
}

void ZVMeModule::loginModuleViewControllerDidShowWithLoginModuleType(ZVLoginModuleViewController*, int type) {
    core::logDebug(kLogComponent, "loginModuleViewControllerDidShowWithLoginModuleType %d", type);
}

void ZVMeModule::notLoggedInViewControllerloginOrSingupButtonPressed(ZVMNotLoggedInViewController*) {
    if (auto delegate = uiDelegate())
        delegate->meModuleDisplayLoginModuleViewController(*this, loginViewController());
}

void ZVMeModule::onSettingsButtonPressed() {
    if (auto delegate = uiDelegate()) delegate->meModuleSettingsButtonPressed(*this);
}

// The dashboard's root follows these two (a logout leaves it as it is).
void ZVMeModule::meModuleDidLoginUser(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {
    if (!_meDashboardViewController) return;
    if (auto screen = meViewController()) _meDashboardViewController->setViewControllers({screen});
}

void ZVMeModule::meModuleWillRemindUserLaterToLogin(ZVMeModule&, const std::shared_ptr<ZVDatabaseUser>&) {
    if (!_meDashboardViewController) return;
    if (auto screen = notLoggedInViewController()) _meDashboardViewController->setViewControllers({screen});
}

void ZVMeModule::didReceiveNewBadgesAfterSessionUpload(const std::optional<ZVMGamificationBadges>& badges) {
    if (!badges || badges->empty()) return;
    auto screen = BadgeDetailViewController::loadFromNib();
    if (auto delegate = uiDelegate())
        delegate->meModuleDisplayNewBadgesViewControllerWithNewBadges(*this, screen, *badges);
}

void ZVMeModule::handleUserFromLoginModule(const std::shared_ptr<ZVDatabaseUser>& user) {
    if (user) {
        if (user->globalId() != _currentUser->globalId()) {
            auto matches = ZVDatabaseUser::findAllByAttributeWithValue(
                "globalId", core::Value(static_cast<int64_t>(user->globalId())));
            if (!matches.empty()) {
                _currentUser = matches.back();
            } else {
                // A store that cannot take a new record leaves the account in memory.
                _currentUser = ZVDatabaseUser::createEntity();
                if (!_currentUser) _currentUser = ZVDatabaseUser::createTransientEntity();
                _currentUser->setGlobalId(user->globalId());
                _currentUser->setEmail(user->email());
                _currentUser->setPassword(user->password());
                _currentUser->setFirstname(user->firstname());
                _currentUser->setLastname(user->lastname());
                _currentUser->setBirthday(user->birthday());
                _currentUser->setWeightInKg(user->weightInKg());
                _currentUser->setHeightInCm(user->heightInCm());
                _currentUser->setImageURLString(user->imageURLString());
                _currentUser->setGenderIsMale(user->genderIsMale());
                _currentUser->setFacebookAccessToken(user->facebookAccessToken());
                // The unit system is the account's too.
                _currentUser->setUsesMetricSystem(user->usesMetricSystem());
            }
        }
        _currentUser->setEmail(user->email());
        _currentUser->setPassword(user->password());
        if (auto token = user->facebookAccessToken()) _currentUser->setFacebookAccessToken(token);
        if (!_currentUser->imageURLString()) loadUserData();
        writeCurrentUserId();
        notifyLoginUser();
    } else {
        if (_currentUser->globalId() != 0) {
            // The local user is the one without an account; an account whose profile has no
            // names is still an account, and would become current without its password.
            auto locals = ZVDatabaseUser::findAllByPredicate(ZVDatabaseUser::withoutAccount());
            if (!locals.empty()) {
                _currentUser = locals.back();
            } else {
                _currentUser = ZVDatabaseUser::defaultUser();
                if (!_currentUser) {
                    _currentUser = ZVDatabaseUser::createTransientEntity();
                    _currentUser->setDefaultValues();
                }
                saveOrLog(*_currentUser, "local user");
            }
            writeCurrentUserId();
        }
        notifyRemindLater();
    }
    saveOrLog(*_currentUser, "user change");
}

void ZVMeModule::loadUserData() {
    std::weak_ptr<ZVMeModule> weakSelf = weak_from_this();
    _networkEngine->loadUserWithGlobalIdSuccessError(
        _currentUser->globalId(),
        [weakSelf](std::shared_ptr<ZVNLoadUserSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !response || !response->user()) return;
            self->applyNetworkUser(*response->user());
        },
        [](std::shared_ptr<ZVNErrorResponse>) {});
}

void ZVMeModule::applyNetworkUser(ZVNetworkUser& networkUser) {
    if (_currentUser->hasLostItsStore()) return;
    // The service does not send the credentials back: keep the ones the device holds.
    networkUser.setEmail(_currentUser->email().value_or(""));
    networkUser.setPassword(_currentUser->password().value_or(""));
    networkUser.setFacebookAccessToken(_currentUser->facebookAccessToken().value_or(""));
    _currentUser->updateFromNetworkUser(networkUser);
    saveOrLog(*_currentUser, "user data");
    notifyUpdatedUser();
}

void ZVMeModule::writeCurrentUserId() {
    auto& defaults = core::UserDefaults::standard();
    defaults.setObjectForKey(core::Value(_currentUser->objectId()), kCurrentUserDefaultsKey);
    defaults.synchronize();
}

void ZVMeModule::removeCurrentUserId() {
    auto& defaults = core::UserDefaults::standard();
    defaults.removeObjectForKey(kCurrentUserDefaultsKey);
    defaults.synchronize();
}

void ZVMeModule::giveEngineCurrentUser() {
    _networkEngine->setUser(ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_currentUser));
}

void ZVMeModule::notifyLoginUser() {
    giveEngineCurrentUser();
    notify(&ZVMeModuleUserDelegate::meModuleDidLoginUser);
}

void ZVMeModule::notifyRemindLater() {
    giveEngineCurrentUser();
    notify(&ZVMeModuleUserDelegate::meModuleWillRemindUserLaterToLogin);
}

void ZVMeModule::notifyLogoutUser() {
    // The record of the departed account stays current until the login flow next ends, but
    // the engine speaks for nobody from now on: no later request may carry that account's id
    // or address.
    _networkEngine->setUser(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*ZVDatabaseUser::defaultTransientUser()));
    notify(&ZVMeModuleUserDelegate::meModuleDidLogoutUser);
}

void ZVMeModule::notifyRegisterUser() {
    notify(&ZVMeModuleUserDelegate::meModuleDidRegisterUser);
}

void ZVMeModule::notifyUpdatedUser() {
    notify(&ZVMeModuleUserDelegate::meModuleDidUpdateUser);
}

void ZVMeModule::notify(Delivery delivery) {
    std::weak_ptr<ZVMeModule> weakSelf = weak_from_this();
    _syncQueue->async([weakSelf, delivery] {
        auto self = weakSelf.lock();
        if (!self) return;
        // A delegate added during this delivery hears only later ones.
        auto delegates = self->_userDelegates;
        for (const auto& entry : delegates) {
            if (auto delegate = entry.lock()) ((*delegate).*delivery)(*self, self->_currentUser);
        }
    });
}
