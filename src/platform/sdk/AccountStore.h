#pragma once
#include "core/DispatchQueue.h"
#include "core/Error.h"
#include "core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

// Account types of the system account store.
inline constexpr char kAccountTypeFacebook[] = "facebook";
inline constexpr char kAccountTypeTwitter[] = "twitter";
inline constexpr char kAccountTypeSinaWeibo[] = "sinaweibo";

inline constexpr char kAccountErrorDomain[] = "sdk.accounts";
// The store's error codes (the platform's numbers: callers test for 6).
enum AccountErrorCode : int {
    AccountErrorUnknown = 1,
    AccountErrorAccountNotFound = 6,
    AccountErrorPermissionDenied = 7,
    AccountErrorCredentialsRejected = 9,
};

enum class AccountCredentialRenewResult : int { Renewed = 0, Rejected = 1, Failed = 2 };

// A credential of a system account. The token (and, for OAuth 1.0a services, the token's
// secret) are kept in the secret store, never in the configuration, the logs or errors.
struct AccountCredential {
    std::string oauthToken;
    std::string oauthTokenSecret;
};

// One account the user set up in the system: its type, identifier and user name; the
// credential is read from the secret store when asked for.
class Account {
public:
    Account(std::string accountType, std::string identifier, std::string username)
        : _accountType(std::move(accountType))
        , _identifier(std::move(identifier))
        , _username(std::move(username)) {}

    const std::string& accountType() const { return _accountType; }
    const std::string& identifier() const { return _identifier; }
    const std::string& username() const { return _username; }
    // From the secret store ("accounts.<identifier>.oauthToken" and ".oauthTokenSecret");
    // empty texts when none is stored.
    AccountCredential credential() const;

    static std::string tokenSecretKey(const std::string& identifier);
    static std::string tokenSecretSecretKey(const std::string& identifier);

private:
    std::string _accountType;
    std::string _identifier;
    std::string _username;
};

// Stand-in for the system account store. The accounts come from the configuration:
//
//   "accounts": { "twitter":   [ {"identifier": "tw-1", "username": "ann"} ],
//                 "sinaweibo": [ {"identifier": "wb-1", "username": "ann"} ],
//                 "denied":    [ "sinaweibo" ] }
//
// (types listed under "denied" refuse access, as a user who said no), their credentials from
// the secret store. Access requests and renewals answer on the store's own serial queue.
class AccountStore : public std::enable_shared_from_this<AccountStore> {
public:
    static constexpr char kAccountsConfigKey[] = "accounts";
    using AccessHandler = std::function<void(bool granted, std::optional<core::Error> error)>;
    using RenewHandler =
        std::function<void(AccountCredentialRenewResult result, std::optional<core::Error> error)>;

    static std::shared_ptr<AccountStore> create();

    // The configured accounts of the type, in the configuration's order.
    std::vector<std::shared_ptr<Account>> accountsWithAccountType(const std::string& accountType) const;
    // Grants or denies access to the accounts of the type. Without any account: not granted,
    // error AccountErrorAccountNotFound.
    void requestAccessToAccountsWithType(const std::string& accountType, const core::Dictionary& options,
                                         AccessHandler handler);
    // Asks the account's service whether its credential is still good: Renewed when it
    // answers 2xx, Rejected (with the error) when it refuses the credential (401, 403),
    // Failed otherwise.
    void renewCredentialsForAccount(const std::shared_ptr<Account>& account, RenewHandler handler);

    const std::shared_ptr<core::DispatchQueue>& queue() const { return _queue; }

private:
    AccountStore();
    bool isDenied(const std::string& accountType) const;

    std::shared_ptr<core::DispatchQueue> _queue;
};

} // namespace sdk
