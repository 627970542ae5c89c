#pragma once
#include "app/database/UserEntity.h"
#include "frameworks/module-framework/ZVFramework.h"

#include <functional>
#include <memory>
#include <string>

class RizareDatabase;
class RizareSettings;
class StorageAdapter;

inline constexpr char UserDidChangeNotification[] = "UserDidChangeNotification";
inline constexpr char UserDidLogoutNotification[] = "UserDidLogoutNotification";
inline constexpr char kNotifyLogout[] = "kNotifyLogout";

// The application's shared holder of the settings bag, the voice storage adapter and the
// current local user, and its delegate towards the module framework. Creating it configures
// the framework and creates the modules; one second later it fetches the two server-side
// switches (rating prompt, cross-promotion) once and copies them into the settings.
//
// "UserDidChangeNotification" carries the user's store object as object (null for no user).
// Main thread only, except the creation, which is serialized by the class lock.
class FrameworkManager : public ZVFrameworkDelegate, public std::enable_shared_from_this<FrameworkManager> {
public:
    // Created on first use under the class lock; a call made from inside the creation answers
    // the instance being set up. Never destroyed.
    static std::shared_ptr<FrameworkManager> sharedFrameworkManager();
    // A new manager only while none exists; it becomes the shared one at once (before its set-up
    // runs). Later calls yield nothing.
    static std::shared_ptr<FrameworkManager> alloc();
    std::shared_ptr<FrameworkManager> copy() { return shared_from_this(); }

    // How to reach the store facade (the application delegate's); asked on every use, so a
    // replaced store is followed. The voice storage adapter reaches the voices table through it;
    // setting a provider has the voice module read the voices again.
    void setDatabaseProvider(std::function<std::shared_ptr<RizareDatabase>()> provider);

    // The store facade from the provider; none without one.
    std::shared_ptr<RizareDatabase> database() const;
    const std::shared_ptr<RizareSettings>& settings() const { return _settings; }
    const std::shared_ptr<StorageAdapter>& storage() const { return _storage; }
    // Empty before setup().
    const UserEntity& currentUserEntity() const { return _currentUserEntity; }

    // Makes the user current; a next training already past becomes now (saved with the next
    // save of the store). Posts "UserDidChangeNotification".
    void setCurrentUserEntity(UserEntity user);
    // Makes the store's anonymous user current, silently.
    void setup();

    // --- ZVFrameworkDelegate ---
    core::Value currentUser() override;
    // Writes the settings bag (which posts "RizareSettingsDidChangeNotification").
    void saveSettings() override;
    // The anonymous user becomes current (without "UserDidChangeNotification"), the settings
    // are saved, then "UserDidLogoutNotification" and kNotifyLogout are posted.
    void logout() override;
    // The web service's application secret, from the configuration (empty when missing).
    std::string getAppSecret() override;
    std::string getAppAuthTokenDateString(const std::string& appToken,
                                          const std::string& dateString) override;
    void showMessageEditingViewForMessageDelegate(const std::string&, std::weak_ptr<void>) override {}
    void displayActivityWithText(const std::string&) override {}
    void displayErrorWithText(const std::string&) override {}
    void hideActivity() override {}
    void userUpdatedWithDataFromServer(const core::Dictionary&) override {}
    void registerNotifications() {}
    void notifiedUserCredentialsWrong() {}

private:
    FrameworkManager() = default;
    void init();
    void configureFramework();
    void fetchServerSettings();
    void makeAnonymousUserCurrent();

    std::shared_ptr<RizareSettings> _settings;
    std::shared_ptr<StorageAdapter> _storage;
    UserEntity _currentUserEntity;
    std::function<std::shared_ptr<RizareDatabase>()> _databaseProvider;
};
