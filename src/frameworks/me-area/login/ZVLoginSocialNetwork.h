#pragma once
#include "core/Error.h"
#include "core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The social-network (Facebook) side of the login flow: the account the user signs in with,
// the renewal of a token the web service rejected, the signed-in user's profile, and the alert
// for a failed authentication. The flow talks to the social library only through this.
//
// Handlers may run on any thread; the flow moves to the main queue before it touches screens.
class ZVLoginSocialNetwork {
public:
    // The login outcome, as the social library numbers it.
    enum LoginStatus : int { LoggedIn = 0, Failed = 1, Cancelled = 2 };

    struct Account {
        // The account's access token; none when the login gave no token.
        std::optional<std::string> oauthToken;
        // Whatever the social library needs to renew the account's credentials.
        std::shared_ptr<void> libraryAccount;
    };
    using AccountHandler = std::function<void(int status, std::shared_ptr<Account> account)>;
    // The profile ("id", "email", "first_name", "last_name", "gender", "birthday"), or the
    // error of the request.
    using ProfileHandler =
        std::function<void(std::optional<core::Dictionary> profile, std::optional<core::Error> error)>;

    // The profile request's error when the network no longer accepts the token (it expired,
    // or the user took the application's access back): only a renewal gives a usable one.
    static constexpr char kErrorDomain[] = "com.zelvor.login.socialnetwork";
    static constexpr int kErrorTokenRejected = 1;
    static bool isTokenRejected(const std::optional<core::Error>& error);

    virtual ~ZVLoginSocialNetwork() = default;

    // Logs in to the social network (community type 0) and reports the status and, when
    // logged in, the account.
    virtual void requestAccount(AccountHandler handler) = 0;
    // Renews the stored credentials of the account, so that the token is a new one: reports
    // the renewed account (status 0), or a failure.
    virtual void renewCredentialsOfAccount(const std::shared_ptr<Account>& account,
                                           AccountHandler handler) = 0;
    // The signed-in user's profile ("me") for the token.
    virtual void requestMe(const std::string& accessToken, ProfileHandler handler) = 0;
    // The social library's alert for an authentication that gave no token.
    virtual void showAuthenticationFailedAlert() = 0;
    // Whether a login that needs the network's page shows it outside the application (in the
    // browser) rather than over the flow.
    virtual bool logsInOutsideTheApplication() const { return false; }

    // What the flows use unless they are given one: the social library's Facebook login and
    // the social-network kit's profile request (ZVLoginSocialNetworkLibrary), unless another
    // one is set.
    static std::shared_ptr<ZVLoginSocialNetwork> shared();
    static void setShared(std::shared_ptr<ZVLoginSocialNetwork> socialNetwork);
};
