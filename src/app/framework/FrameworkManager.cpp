/*
 * Builds the process-wide manager on first use and answers the module framework as its delegate.
 * Creation makes the settings, takes the voice storage, fills the framework from the
 * configuration, starts the modules and schedules one server request, whose answer ends up in the
 * same settings. The store is asked for through a provider that is not set yet at that time, so
 * setDatabaseProvider has to come before setup, which takes the anonymous user from the store.
 */
#include "app/framework/FrameworkManager.h"

#include "app/database/RizareDatabase.h"
#include "app/settings/RizareSettings.h"
#include "common/InternetReachabilityModule.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVWebServiceBaseURL.h"
#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"
#include "frameworks/module-framework/StorageAdapter.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/ZVAudioSessionModule.h"

#include "core/Bundle.h"
#include "core/Clock.h"
#include "core/Config.h"
#include "core/Crypto.h"
#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "core/NotificationCenter.h"
#include "core/Once.h"
#include "sdk/Analytics.h"

#include <mutex>

namespace {

constexpr double kServerSettingsDelaySeconds = 1.0;

// A key without a value gives an empty string, so the set-up goes on and only the feature named in
// the consequence is left unconfigured.
std::string configured(const char* key, const char* consequence) {
    return core::Config::shared().required(key, consequence).value_or(std::string());
}

// Removes every slash at the end, so "host//" gives "host" and a text of slashes alone gives an
// empty one. Callers can then add exactly one slash themselves.
std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

} // namespace

std::shared_ptr<FrameworkManager> FrameworkManager::sharedFrameworkManager() {
    // Making and setting up are two steps because init() calls weak_from_this() and
    // shared_from_this(), which need a shared_ptr that already owns the object. The constructor is
    // private, hence new instead of make_shared.
    return core::SharedInstance<FrameworkManager>::get(
        [] { return std::shared_ptr<FrameworkManager>(new FrameworkManager()); },
        [](FrameworkManager& manager) { manager.init(); });
}

std::shared_ptr<FrameworkManager> FrameworkManager::alloc() {
    // The check and the creation happen under one lock; otherwise two threads could both find no
    // instance and both be handed the shared one as new.
    std::lock_guard lock(core::classLock<FrameworkManager>());
    if (core::SharedInstance<FrameworkManager>::current()) return nullptr;
    return sharedFrameworkManager();
}

void FrameworkManager::init() {
    // Settings and storage have to exist before configureFramework(), which hands both to the
    // framework.
    _settings = RizareSettings::create();
    registerNotifications();
    // The adapter is the process's one; the voices come from the store facade's voices table.
    _storage = StorageAdapter::sharedStorageAdapter();
    // The raw this is enough because the manager is never destroyed. Until a database provider is
    // set, the adapter gets null from here.
    _storage->setVoiceStoreProvider([this]() -> std::shared_ptr<VoiceStore> { return database(); });
    configureFramework();

    std::weak_ptr<FrameworkManager> weakSelf = weak_from_this();
    core::DispatchQueue::global(core::DispatchQueue::Priority::Background)
        ->after(kServerSettingsDelaySeconds, [weakSelf] {
            if (auto self = weakSelf.lock()) self->fetchServerSettings();
        });
}

void FrameworkManager::configureFramework() {
    std::shared_ptr<const core::Bundle> bundle = core::Bundle::main();
    // The slash is cut because the uses below add their own: "host/" becomes "host", then
    // "host/sport-sessions/%lld" and "host/". Without a configured portal these two are
    // "/sport-sessions/%lld" and "/", not empty.
    std::string portal =
        withoutTrailingSlash(configured("webportal.baseURL", "Links to the web portal are off"));

    std::shared_ptr<ZVFramework> framework = ZVFramework::sharedZVFramework();
    framework->setSessionLinkFormatString(portal + "/sport-sessions/%lld");
    framework->setProductHomepageUrl(portal);
    framework->setProductAppName(bundle ? bundle->infoString("CFBundleDisplayName").value_or(std::string())
                                        : std::string());
    framework->setWebPortalBaseUrl(portal + "/");
    framework->setServerBaseUrl(ZVWebServiceBaseURL(core::Config::shared()));
    framework->setFacebookAppId(configured("facebook.appId", "Sharing on the social network is off"));
    framework->setTwitterConsumerKey(configured("twitter.consumerKey", "Sharing on the microblog is off"));
    framework->setTwitterConsumerSecret(
        configured("twitter.consumerSecret", "Sharing on the microblog is off"));

    // Reachability watching starts with the first module: the loading views and the
    // leaderboard screens learn of every change from its monitor.
    framework->setInternetReachabilityModuleAccessor(
        [] { (void)InternetReachabilityModule::sharedInternetReachabilityModule(); });
    // Comes last, so the modules are made with the values above in place. A module that asks the
    // delegate for the user at this point gets the default entity's object, because setup() has
    // not run yet.
    framework->initializeFrameworkWithDelegateSettingsStorageForModuleClasses(
        shared_from_this(), _settings, _storage,
        {ZVAudioSessionModule::moduleClass(), VoiceFeedbackModule::moduleClass()});
}

// Hands the request to the shared engine; the answer arrives on the main queue. A failed
// request leaves the settings as they are.
void FrameworkManager::fetchServerSettings() {
    std::weak_ptr<FrameworkManager> weakSelf = weak_from_this();
    ZVNetworkEngine::defaultEngine()->requestServerSettingsError(
        [weakSelf](std::shared_ptr<ZVNSettingsSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !response) return;
            const ZVNetworkSettings& switches = response->settings();
            // Both switches are set before the one save, so whoever listens for the settings
            // change sees them together.
            self->_settings->setShowRateDialog(switches.showRateDialog());
            self->_settings->setEnableCrossPromoScreen(switches.enableCrossPromoScreen());
            self->saveSettings();
        },
        [](std::shared_ptr<ZVNErrorResponse>) {});
}

void FrameworkManager::setDatabaseProvider(std::function<std::shared_ptr<RizareDatabase>()> provider) {
    // Stored before the adapter is told: its voice store comes from database(), which would
    // otherwise still lead to the earlier provider.
    _databaseProvider = std::move(provider);
    // The voice module was made before it could reach this store (or it knows an earlier one).
    _storage->voiceStoreDidChange();
}

std::shared_ptr<RizareDatabase> FrameworkManager::database() const {
    return _databaseProvider ? _databaseProvider() : nullptr;
}

void FrameworkManager::setCurrentUserEntity(UserEntity user) {
    _currentUserEntity = std::move(user);
    if (_currentUserEntity) {
        core::Date now = core::Date::now();
        std::optional<core::Date> next = _currentUserEntity.nextTraining();
        // Done before the post, so observers already read the corrected date. At 10:00 a training
        // planned for 09:00 moves to 10:00, while one for 11:00 and a missing one stay as they
        // are.
        if (next && *next < now) _currentUserEntity.setNextTraining(now);
    }
    core::NotificationCenter::defaultCenter().post(UserDidChangeNotification,
                                                   _currentUserEntity.object().get());
}

void FrameworkManager::makeAnonymousUserCurrent() {
    std::shared_ptr<RizareDatabase> db = database();
    // Without a store the entity becomes empty, so the previous user does not stay current after a
    // logout.
    _currentUserEntity = db ? db->anonymousUser() : UserEntity();
}

void FrameworkManager::setup() {
    makeAnonymousUserCurrent();
}

core::Value FrameworkManager::currentUser() {
    return core::Value::fromObject(_currentUserEntity.object());
}

void FrameworkManager::saveSettings() {
    _settings->saveToUserDefaults();
}

void FrameworkManager::logout() {
    // The user is switched and the settings are saved before the posts, so an observer that asks
    // for the current user gets the anonymous one.
    makeAnonymousUserCurrent();
    saveSettings();
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(UserDidLogoutNotification);
    center.post(kNotifyLogout, this);
    sdk::Analytics::shared().logEvent("App.Logout");
}

std::string FrameworkManager::getAppSecret() {
    return configured("webservice.appSecret", "The web service is off");
}

// The same request token the web-service client sends.
std::string FrameworkManager::getAppAuthTokenDateString(const std::string& appToken,
                                                        const std::string& dateString) {
    // Hashes one text with fixed separators: token "t", secret "s" and date "d" give the SHA-1 of
    // "--t--s--d--" in hex. The order and the dashes are part of the token, so changing either
    // gives a different one.
    return core::sha1Hex(core::format("--%@--%@--%@--", appToken, getAppSecret(), dateString));
}
