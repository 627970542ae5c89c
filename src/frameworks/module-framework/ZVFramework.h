#pragma once
#include "core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZVFrameworkSettings;
class Voice;

inline constexpr char kNotifyPowerSavingEnabled[] = "kNotifyPowerSavingEnabled";

// What the framework asks of the application. The modules hold it but call none of it.
class ZVFrameworkDelegate {
public:
    virtual ~ZVFrameworkDelegate() = default;
    // The current local user (an application object).
    virtual core::Value currentUser() = 0;
    virtual void saveSettings() = 0;
    virtual void showMessageEditingViewForMessageDelegate(const std::string& message,
                                                          std::weak_ptr<void> delegate) = 0;
    virtual std::string getAppSecret() = 0;
    virtual void logout() = 0;
    virtual std::string getAppAuthTokenDateString(const std::string& appToken,
                                                  const std::string& dateString) = 0;
    virtual void displayActivityWithText(const std::string& text) = 0;
    virtual void displayErrorWithText(const std::string& text) = 0;
    virtual void hideActivity() = 0;
    virtual void userUpdatedWithDataFromServer(const core::Dictionary& data) = 0;
    // Optional.
    virtual void userDeniedAccessToGPSLocation() {}
};

// Where the voice module finds the list of voices.
class ZVStorageDelegate {
public:
    virtual ~ZVStorageDelegate() = default;
    // The stored voices, fresh records on every call.
    virtual std::vector<std::shared_ptr<Voice>> allVoices() = 0;
    // Marks the voice with the same id as present on the device; false when that could not
    // be stored.
    [[nodiscard]] virtual bool setVoiceLocallyAvailable(const Voice& voice) = 0;
    // Records the pack version now installed for the voice with the same id; false when that
    // could not be stored.
    [[nodiscard]] virtual bool setVoiceVersion(const Voice& voice, int version) = 0;
};

// A module of the framework. The set-up operations are optional: a module takes part in
// one by also deriving from its interface below.
class ZVModule {
public:
    virtual ~ZVModule() = default;
};

class ZVModuleDelegateReceiver {
public:
    virtual ~ZVModuleDelegateReceiver() = default;
    virtual void setDelegate(std::weak_ptr<ZVFrameworkDelegate> delegate) = 0;
};

class ZVModuleSettingsReceiver {
public:
    virtual ~ZVModuleSettingsReceiver() = default;
    virtual void setSettings(std::shared_ptr<ZVFrameworkSettings> settings) = 0;
};

class ZVModuleInitialization {
public:
    virtual ~ZVModuleInitialization() = default;
    virtual void initializeAfterSettingsAndDelegateHaveBeenSet() = 0;
};

// A module class: its name and its two class operations, activation and the shared
// instance ("shared" followed by the class name, e.g. sharedVoiceFeedbackModule).
struct ZVModuleClass {
    std::string name;
    std::function<void()> activateModule;
    std::function<std::shared_ptr<ZVModule>()> shared;
};

// The in-house module framework: creates the modules by class, hands them the settings and
// the delegate, and keeps the storage through which the voice module reaches the voices.
class ZVFramework {
public:
    static std::shared_ptr<ZVFramework> sharedZVFramework();
    // A new framework only while none exists; it becomes the shared one at once. Later
    // calls yield nothing.
    static std::shared_ptr<ZVFramework> alloc();

    // Keeps the storage, creates the modules in order, then keeps settings and delegate.
    void initializeFrameworkWithDelegateSettingsStorageForModuleClasses(
        std::shared_ptr<ZVFrameworkDelegate> delegate, std::shared_ptr<ZVFrameworkSettings> settings,
        std::shared_ptr<ZVStorageDelegate> storage, const std::vector<ZVModuleClass>& moduleClasses);
    // Activates the class, takes its shared instance and gives it what it accepts.
    std::shared_ptr<ZVModule> createModuleWithDelegateSettings(const ZVModuleClass& moduleClass,
                                                               std::shared_ptr<ZVFrameworkDelegate> delegate,
                                                               std::shared_ptr<ZVFrameworkSettings> settings);

    // Asked after every module is created so that reachability watching starts with the
    // first module (the application points it at the shared internet-reachability module).
    void setInternetReachabilityModuleAccessor(std::function<void()> accessor);

    std::shared_ptr<ZVStorageDelegate> storage() const;
    void setStorage(std::shared_ptr<ZVStorageDelegate> storage);
    std::shared_ptr<ZVFrameworkSettings> settings() const;
    void setSettings(std::shared_ptr<ZVFrameworkSettings> settings);
    std::shared_ptr<ZVFrameworkDelegate> delegate() const;
    void setDelegate(std::shared_ptr<ZVFrameworkDelegate> delegate);

    // Configuration texts. The voice module reads only the extra part of the voice-pack
    // download URLs (empty unless set); the others are kept for the application.
    const std::string& vfbVoicesDownloadURLExtension() const { return _vfbVoicesDownloadURLExtension; }
    void setVfbVoicesDownloadURLExtension(std::string value) {
        _vfbVoicesDownloadURLExtension = std::move(value);
    }
    const std::string& sessionLinkFormatString() const { return _sessionLinkFormatString; }
    void setSessionLinkFormatString(std::string value) { _sessionLinkFormatString = std::move(value); }
    const std::string& productHomepageUrl() const { return _productHomepageUrl; }
    void setProductHomepageUrl(std::string value) { _productHomepageUrl = std::move(value); }
    const std::string& productHomepageText() const { return _productHomepageText; }
    void setProductHomepageText(std::string value) { _productHomepageText = std::move(value); }
    const std::string& productAppName() const { return _productAppName; }
    void setProductAppName(std::string value) { _productAppName = std::move(value); }
    const std::string& iapProductIdentifierPrefix() const { return _iapProductIdentifierPrefix; }
    void setIapProductIdentifierPrefix(std::string value) { _iapProductIdentifierPrefix = std::move(value); }
    const std::string& webPortalBaseUrl() const { return _webPortalBaseUrl; }
    void setWebPortalBaseUrl(std::string value) { _webPortalBaseUrl = std::move(value); }
    const std::string& serverBaseUrl() const { return _serverBaseUrl; }
    void setServerBaseUrl(std::string value) { _serverBaseUrl = std::move(value); }
    const std::string& facebookAppId() const { return _facebookAppId; }
    void setFacebookAppId(std::string value) { _facebookAppId = std::move(value); }
    const std::string& twitterConsumerKey() const { return _twitterConsumerKey; }
    void setTwitterConsumerKey(std::string value) { _twitterConsumerKey = std::move(value); }
    const std::string& twitterConsumerSecret() const { return _twitterConsumerSecret; }
    void setTwitterConsumerSecret(std::string value) { _twitterConsumerSecret = std::move(value); }
    const std::string& bitlyApiLogin() const { return _bitlyApiLogin; }
    void setBitlyApiLogin(std::string value) { _bitlyApiLogin = std::move(value); }
    const std::string& bitlyApiKey() const { return _bitlyApiKey; }
    void setBitlyApiKey(std::string value) { _bitlyApiKey = std::move(value); }

private:
    ZVFramework() = default;
    void init();

    std::shared_ptr<ZVStorageDelegate> _storage;
    std::shared_ptr<ZVFrameworkSettings> _settings;
    std::shared_ptr<ZVFrameworkDelegate> _delegate;
    std::function<void()> _internetReachabilityModuleAccessor;
    std::string _vfbVoicesDownloadURLExtension;
    std::string _sessionLinkFormatString;
    std::string _productHomepageUrl;
    std::string _productHomepageText;
    std::string _productAppName;
    std::string _iapProductIdentifierPrefix;
    std::string _webPortalBaseUrl;
    std::string _serverBaseUrl;
    std::string _facebookAppId;
    std::string _twitterConsumerKey;
    std::string _twitterConsumerSecret;
    std::string _bitlyApiLogin;
    std::string _bitlyApiKey;
};
