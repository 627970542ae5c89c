/*
 * Creates logins for Facebook, Twitter and Sina Weibo, runs each to a single answer, and renews
 * the credentials of accounts already logged in. A login from the factory is started with
 * loginWithCompletionHandler, which stores the handler and a reference to itself and then calls
 * the community's startLogin; complete later takes both back and passes the result on. Renewal
 * asks the account store where there is a system account, and otherwise goes through a fresh login
 * from the same factory. The process-wide Facebook options, guarded by one mutex, must be set
 * before a Facebook login is built without options of its own, or it gets no application id.
 */
#include "frameworks/me-area/libs/social/ZVSLogin.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"
#include "frameworks/me-area/libs/social/ZVSSinaWeiboLogin.h"
#include "frameworks/me-area/libs/social/ZVSTwitterLogin.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "sdk/AccountStore.h"

namespace {

// Guards facebookLoginOptionsDictionary. Both are function-local statics, so they are built on
// first use and do not depend on the initialisation order of other globals.
std::mutex& defaultsMutex() {
    static std::mutex mutex;
    return mutex;
}
// Returns a reference to the shared slot itself, so a caller must hold defaultsMutex for as long
// as it uses it. The slot is nullopt until options are first set.
std::optional<core::Dictionary>& facebookLoginOptionsDictionary() {
    static std::optional<core::Dictionary> options;
    return options;
}

// A missing key and a value that is not a string give the same answer, nullopt.
std::optional<std::string> textOption(const core::Dictionary& options, const char* key) {
    auto it = options.find(key);
    if (it == options.end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

// A failure always carries an error record.
core::Error orError(std::optional<core::Error> error, const std::string& what) {
    // The service's own error wins; the text in what is used only when there is none.
    return error ? *error : ZVSMakeError(ZVSErrorCodeRequestFailed, what);
}

} // namespace

ZVSLogin::ZVSLogin() = default;
ZVSLogin::~ZVSLogin() = default;

void ZVSLogin::setDefaultOptionsForSocialCommunityWithType(const core::Dictionary& options, int32_t type) {
    if (type != ZVSSocialCommunityTypeFacebook) return;
    {
        // The inner block ends the lock before the kit is started below, so the mutex covers
        // nothing but the assignment.
        std::lock_guard lock(defaultsMutex());
        facebookLoginOptionsDictionary() = options;
    }
    const auto appId = textOption(options, ZVSLoginOptionFacebookAppIdKey);
    const auto suffix = textOption(options, ZVSLoginOptionFacebookURLSchemeSuffixKey);
    // By now the options have replaced the defaults, complete or not; only the start of the kit
    // depends on both values.
    if (!appId || !suffix) {
        ZVSProgrammerError(
            "Facebook login options must include app id and url suffix. Didn't you get the memo?");
        return;
    }
    ZVSFacebookLogin::initializeFacebookSDKWithAppIdUrlSuffix(*appId, *suffix);
}

std::optional<core::Dictionary> ZVSLogin::defaultOptionsForSocialCommunityWithType(int32_t type) {
    if (type != ZVSSocialCommunityTypeFacebook) return std::nullopt;
    std::lock_guard lock(defaultsMutex());
    // The returned copy is made before the lock guard is destroyed, so no reference to the shared
    // slot leaves the lock.
    return facebookLoginOptionsDictionary();
}

std::shared_ptr<ZVSLogin>
ZVSLogin::loginToSocialCommunityWithTypeOptions(int32_t type, std::optional<core::Dictionary> options) {
    switch (type) {
    case ZVSSocialCommunityTypeFacebook: {
        // Given options replace the defaults as a whole and are not merged with them: options
        // holding only permissions leave the application id unset even if the defaults have one.
        const core::Dictionary chosen =
            options ? *options : defaultOptionsForSocialCommunityWithType(type).value_or(core::Dictionary{});
        std::optional<std::vector<std::string>> permissions;
        if (auto it = chosen.find(ZVSLoginOptionFacebookPermissionsKey); it != chosen.end()) {
            if (const core::Array* list = it->second.asArray()) {
                permissions.emplace();
                for (const auto& value : *list) {
                    // Entries that are not strings are skipped. A missing key or a value that is
                    // not an array ends up as an empty list below.
                    if (value.asString()) permissions->push_back(*value.asString());
                }
            }
        }
        auto login = ZVSFacebookLogin::initWithAppIDPermissionsAudience(
            textOption(chosen, ZVSLoginOptionFacebookAppIdKey),
            permissions.value_or(std::vector<std::string>{}),
            textOption(chosen, ZVSLoginOptionFacebookAudienceKey));
        return login;
    }
    case ZVSSocialCommunityTypeTwitter:
        // The options play no part for this type or for Sina Weibo.
        return ZVSTwitterLogin::create();
    case ZVSSocialCommunityTypeSinaWeibo:
        return ZVSSinaWeiboLogin::create();
    default:
        return nullptr;
    }
}

std::shared_ptr<ZVSLogin> ZVSLogin::loginToSocialCommunityWithType(int32_t type) {
    // Passes nullopt and not an empty dictionary, which would count as given options and hide the
    // Facebook defaults.
    return loginToSocialCommunityWithTypeOptions(type, std::nullopt);
}

void ZVSLogin::reloginSocialCommunityTypeCompletionHandler(int32_t type, ZVSLoginCompletionHandler handler) {
    auto login = loginToSocialCommunityWithType(type);
    // A type without a login is answered at once on the calling thread, so the caller still hears
    // a result.
    if (!login) {
        if (handler) handler(ZVSLoginStatus::Failed, nullptr, ZVSMakeError(ZVSErrorCodeNoAccount, {}));
        return;
    }
    login->loginWithCompletionHandler(std::move(handler));
}

void ZVSLogin::renewCredentialsOfAccountCompletionHandler(const std::shared_ptr<ZVSAccount>& account,
                                                          ZVSLoginCompletionHandler handler) {
    // An account of a login through the social network's kit has no system account: it is
    // renewed by logging in again, and the new login's account (with its new token) answers.
    // The kit's session still holds the token that was refused, and a login would hand it out
    // again without asking the network: it is forgotten first, so that the login shows the
    // network's page. A cancel on that page stays a cancel.
    if (!account || !account->account() || !account->accountStore()) {
        ZVSFacebookLogin::forgetRejectedToken();
        reloginSocialCommunityTypeCompletionHandler(
            ZVSSocialCommunityTypeFacebook,
            [handler](ZVSLoginStatus status, std::shared_ptr<ZVSAccount> renewed,
                      std::optional<core::Error> error) {
                if (!handler) return;
                // Success needs all three: the status, no error and an account. LoggedIn with a
                // null account, for example, goes on as Failed with an error record.
                if (status == ZVSLoginStatus::LoggedIn && !error && renewed)
                    handler(ZVSLoginStatus::LoggedIn, renewed, std::nullopt);
                else
                    handler(status == ZVSLoginStatus::Cancelled ? ZVSLoginStatus::Cancelled
                                                                : ZVSLoginStatus::Failed,
                            nullptr, orError(error, "The login could not be renewed."));
            });
        return;
    }
    auto systemAccount = account->account();
    auto store = account->accountStore();
    // A failed renewal logs in again to the account's own community.
    const int32_t community =
        systemAccount->accountType() == sdk::kAccountTypeSinaWeibo ? ZVSSocialCommunityTypeSinaWeibo
        : systemAccount->accountType() == sdk::kAccountTypeTwitter ? ZVSSocialCommunityTypeTwitter
                                                                   : ZVSSocialCommunityTypeFacebook;
    // The callback holds the system account and the store, because both are needed to build the
    // fresh ZVSAccount after this method has returned.
    store->renewCredentialsForAccount(systemAccount, [handler, systemAccount, store,
                                                      community](sdk::AccountCredentialRenewResult result,
                                                                 std::optional<core::Error> error) {
        // Without a handler the work ends here, so the Failed case starts no second login either.
        if (!handler) return;
        switch (result) {
        case sdk::AccountCredentialRenewResult::Renewed:
            handler(ZVSLoginStatus::LoggedIn, ZVSAccount::initWithAccountInAccountStore(systemAccount, store),
                    std::nullopt);
            return;
        // A rejection is final and is reported as it is; only Failed leads to a new login.
        case sdk::AccountCredentialRenewResult::Rejected:
            handler(ZVSLoginStatus::Failed, nullptr, orError(error, "The credentials were rejected."));
            return;
        case sdk::AccountCredentialRenewResult::Failed:
            // The account the new login brings is ignored: on success the original system account
            // is wrapped again.
            reloginSocialCommunityTypeCompletionHandler(
                community, [handler, systemAccount, store](ZVSLoginStatus status, std::shared_ptr<ZVSAccount>,
                                                           std::optional<core::Error> loginError) {
                    // A cancelled login is reported as Failed on this path, unlike in the branch
                    // above for accounts without a system account.
                    if (status != ZVSLoginStatus::LoggedIn || loginError)
                        handler(ZVSLoginStatus::Failed, nullptr,
                                orError(loginError, "The login could not be renewed."));
                    else
                        handler(ZVSLoginStatus::LoggedIn,
                                ZVSAccount::initWithAccountInAccountStore(systemAccount, store),
                                std::nullopt);
                });
            return;
        }
    });
}

void ZVSLogin::loginWithCompletionHandler(ZVSLoginCompletionHandler handler) {
    {
        std::lock_guard lock(_mutex);
        _completionHandler = std::move(handler);
        // Doubles as the mark of a running login, which complete checks. shared_from_this needs
        // the login to be owned by a shared_ptr already.
        _keepAlive = shared_from_this();
    }
    // Called after the lock is released: a service may answer at once on this thread, and complete
    // would then lock the same non-recursive mutex.
    startLogin();
}

void ZVSLogin::complete(ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account,
                        std::optional<core::Error> error) {
    ZVSLoginCompletionHandler handler;
    // Keeps this login alive until the handler has returned, even if the member held the last
    // reference.
    std::shared_ptr<ZVSLogin> keepAlive;
    {
        std::lock_guard lock(_mutex);
        // Once per login: a late second answer of a service is dropped.
        if (!_keepAlive) return;
        // Let the handler go with the run: what it captured (often whoever holds this login)
        // would otherwise keep both alive.
        handler = std::move(_completionHandler);
        // A moved-from std::function has an unspecified value, so it is cleared by hand. The
        // moved-from shared_ptr below is null by definition, and that closes the run.
        _completionHandler = nullptr;
        keepAlive = std::move(_keepAlive);
    }
    if (status != ZVSLoginStatus::LoggedIn && !error)
        error = ZVSMakeError(ZVSErrorCodeRequestFailed, "The login to " + socialCommunityName() + " failed.");
    // Runs outside the lock, so the handler may start this login again without a deadlock.
    if (handler) handler(status, std::move(account), std::move(error));
}

// Not pure virtual, so a subclass that forgets to override it still compiles and ends up here; the
// error text in complete and the alerts need the name.
std::string ZVSLogin::socialCommunityName() const {
    ZVSProgrammerError("ZVSLogin::socialCommunityName is abstract.");
    return {};
}
