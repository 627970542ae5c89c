#pragma once
#include "frameworks/me-area/libs/social/ZVSConstants.h"

#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ui {
class AlertView;
}

class ZVSAccount;

// A login to one community; ZVSFacebookLogin, ZVSTwitterLogin and ZVSSinaWeiboLogin do the
// work. A login keeps itself alive until its completion handler has run, so a caller may
// drop it right after starting it.
//
// Threads: the handler runs where the service answers: the account store's queue (Twitter,
// Sina Weibo), the main queue (Facebook session changes), a background queue (invalid Facebook
// options), or at once on the calling thread (a Facebook session that is already usable).
// Callers move to the main queue themselves before touching screens.
class ZVSLogin : public std::enable_shared_from_this<ZVSLogin> {
public:
    virtual ~ZVSLogin();

    // ---- class operations ----
    // For type 0 stores the options as the process-wide login defaults and starts the
    // social-network kit with their application id and URL scheme suffix (both must be
    // present). Other types: nothing.
    static void setDefaultOptionsForSocialCommunityWithType(const core::Dictionary& options, int32_t type);
    static std::optional<core::Dictionary> defaultOptionsForSocialCommunityWithType(int32_t type);
    // A new login of the type (none for unknown types); a Facebook login takes its application
    // id, permissions and audience from the options, or from the defaults when none are given.
    static std::shared_ptr<ZVSLogin>
    loginToSocialCommunityWithTypeOptions(int32_t type, std::optional<core::Dictionary> options);
    static std::shared_ptr<ZVSLogin> loginToSocialCommunityWithType(int32_t type);
    // A new login of the type, started at once; its result is passed on.
    static void reloginSocialCommunityTypeCompletionHandler(int32_t type, ZVSLoginCompletionHandler handler);
    // Renews the credentials of a logged-in account and answers once: (0, a fresh account), or
    // none and an error with 1 (failed) or 2 (the user cancelled the network's login page). An
    // account of a Facebook login (no system account) renews through a new Facebook login,
    // which asks the network for a new token: the one the kit holds is forgotten first.
    static void renewCredentialsOfAccountCompletionHandler(const std::shared_ptr<ZVSAccount>& account,
                                                           ZVSLoginCompletionHandler handler);

    // ---- the login ----
    void loginWithCompletionHandler(ZVSLoginCompletionHandler handler);
    const std::shared_ptr<ZVSAccount>& account() const { return _account; }
    bool displayUserWarnings() const { return _displayUserWarnings; }
    void setDisplayUserWarnings(bool display) { _displayUserWarnings = display; }
    const ZVSLoginCompletionHandler& completionHandler() const { return _completionHandler; }
    // "Facebook", "Twitter", "Weibo".
    virtual std::string socialCommunityName() const;
    virtual int32_t socialCommunityType() const = 0;

    // Show the no-account / no-access alert on the main queue when warnings are on.
    void warnUserAboutNoAccount();
    void warnUserAboutNoAccess();
    // The library's alerts, built but not shown; one "OK" button and no listener.
    std::shared_ptr<ui::AlertView> alertViewWhenAuthenticationFailed() const;
    std::shared_ptr<ui::AlertView> alertViewWhenNoAccountIsAvailable() const;
    std::shared_ptr<ui::AlertView> alertViewWhenNotHavingAccessToAccount() const;

protected:
    ZVSLogin();
    // Starts the community's login; ends with complete().
    virtual void startLogin() = 0;
    // Calls the handler once and lets the login go.
    void complete(ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account,
                  std::optional<core::Error> error);
    void setAccount(std::shared_ptr<ZVSAccount> account) { _account = std::move(account); }

private:
    std::shared_ptr<ZVSAccount> _account;
    bool _displayUserWarnings = true;
    ZVSLoginCompletionHandler _completionHandler;
    std::mutex _mutex;
    // Held while a login runs, so that the pending request keeps the login alive.
    std::shared_ptr<ZVSLogin> _keepAlive;
};
