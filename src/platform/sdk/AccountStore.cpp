/*
 * Lists the social accounts set up in the configuration, answers whether access to a type is
 * granted, and checks that an account's credential still works. Accounts and denials are read from
 * core::Config on every call, and tokens from core::SecretStore under keys built from the
 * account's identifier. Access answers and renewal results both reach their handlers through the
 * store's one serial queue, so these handlers run one after another.
 */
#include "sdk/AccountStore.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/SecretStore.h"
#include "sdk/SocialRequest.h"

namespace sdk {

namespace {

core::Error accountError(int code, std::string message) {
    return core::Error{kAccountErrorDomain, code, std::move(message), {}};
}

// Where renewal asks whether a credential still works.
std::optional<std::string> verifyURL(const std::string& accountType) {
    if (accountType == kAccountTypeTwitter) {
        if (auto api = microblogAPIURL(SocialServiceType::Twitter))
            return *api + "/1.1/account/verify_credentials.json";
    } else if (accountType == kAccountTypeSinaWeibo) {
        if (auto api = microblogAPIURL(SocialServiceType::SinaWeibo)) return *api + "/2/account/get_uid.json";
    }
    // Reached for any other account type, and when microblogAPIURL yields no address; renewal then
    // reports Failed without sending a request.
    return std::nullopt;
}

// Facebook is the fallback for every unmatched type. Renewal calls this only once verifyURL has
// given an address, so it gets one of the two named types.
SocialServiceType serviceOf(const std::string& accountType) {
    if (accountType == kAccountTypeTwitter) return SocialServiceType::Twitter;
    if (accountType == kAccountTypeSinaWeibo) return SocialServiceType::SinaWeibo;
    return SocialServiceType::Facebook;
}

} // namespace

// The key carries the identifier but not the account type, so identifiers must be unique across
// services. Identifier "42" gives "accounts.42.oauthToken"; changing the format orphans tokens
// already stored.
std::string Account::tokenSecretKey(const std::string& identifier) {
    return "accounts." + identifier + ".oauthToken";
}

std::string Account::tokenSecretSecretKey(const std::string& identifier) {
    return "accounts." + identifier + ".oauthTokenSecret";
}

// Reads the store at each call. A missing secret becomes an empty string, so the caller sees no
// error.
AccountCredential Account::credential() const {
    auto& secrets = core::SecretStore::shared();
    return {secrets.get(tokenSecretKey(_identifier)).value_or(std::string()),
            secrets.get(tokenSecretSecretKey(_identifier)).value_or(std::string())};
}

// The request methods call shared_from_this, which needs the store to be owned by a shared_ptr.
std::shared_ptr<AccountStore> AccountStore::create() {
    return std::shared_ptr<AccountStore>(new AccountStore());
}

AccountStore::AccountStore()
    : _queue(core::DispatchQueue::createSerial("sdk.accounts")) {}

std::vector<std::shared_ptr<Account>>
AccountStore::accountsWithAccountType(const std::string& accountType) const {
    std::vector<std::shared_ptr<Account>> accounts;
    const core::Value list =
        core::Config::shared().value(std::string(kAccountsConfigKey) + "." + accountType);
    const core::Array* entries = list.asArray();
    // A missing or non-array entry means no accounts, not an error.
    if (!entries) return accounts;
    for (const core::Value& entry : *entries) {
        const std::string identifier = entry["identifier"].stringOr(std::string());
        // Without an identifier no token key could be formed.
        if (identifier.empty()) continue;
        accounts.push_back(
            std::make_shared<Account>(accountType, identifier, entry["username"].stringOr(std::string())));
    }
    return accounts;
}

// The list sits beside the account types under the same configuration key, so "denied" cannot
// serve as a type name.
bool AccountStore::isDenied(const std::string& accountType) const {
    const core::Value denied = core::Config::shared().value(std::string(kAccountsConfigKey) + ".denied");
    if (const core::Array* types = denied.asArray()) {
        for (const core::Value& type : *types) {
            if (type.stringOr(std::string()) == accountType) return true;
        }
    }
    return false;
}

void AccountStore::requestAccessToAccountsWithType(const std::string& accountType, const core::Dictionary&,
                                                   AccessHandler handler) {
    auto self = shared_from_this();
    _queue->async([self, accountType, handler = std::move(handler)] {
        if (!handler) return;
        // Checked before denial: a denied type without accounts reports AccountNotFound, while a
        // denial gives false with no error. Callers can tell the two apart only by the error.
        if (self->accountsWithAccountType(accountType).empty()) {
            handler(false, accountError(AccountErrorAccountNotFound, "No account of this type is set up."));
            return;
        }
        if (self->isDenied(accountType)) {
            handler(false, std::nullopt);
            return;
        }
        handler(true, std::nullopt);
    });
}

void AccountStore::renewCredentialsForAccount(const std::shared_ptr<Account>& account, RenewHandler handler) {
    auto self = shared_from_this();
    auto queue = _queue;
    const auto url = account ? verifyURL(account->accountType()) : std::nullopt;
    if (!account || !url) {
        // Queued like the other results, so the handler is not called directly from this method.
        queue->async([handler = std::move(handler)] {
            if (handler)
                handler(AccountCredentialRenewResult::Failed,
                        accountError(AccountErrorUnknown, "The account's service is not configured."));
        });
        return;
    }
    auto request = SocialRequest::create(serviceOf(account->accountType()), SocialRequestMethod::GET, *url);
    request->setAccount(account);
    request->performRequestWithHandler(
        [self, queue, handler = std::move(handler)](std::string, std::optional<SocialResponse> response,
                                                    std::optional<core::Error> error) {
            queue->async([self, response, error, handler] {
                if (!handler) return;
                // Nothing is stored here: Renewed means the service accepted the existing
                // credential. For example, 200 gives Renewed, 401 Rejected and 500 Failed.
                if (response && response->statusCode >= 200 && response->statusCode < 300) {
                    handler(AccountCredentialRenewResult::Renewed, std::nullopt);
                } else if (response && (response->statusCode == 401 || response->statusCode == 403)) {
                    handler(AccountCredentialRenewResult::Rejected,
                            accountError(AccountErrorCredentialsRejected,
                                         "The service refused the account's credentials."));
                } else {
                    handler(AccountCredentialRenewResult::Failed,
                            error ? *error
                                  : accountError(AccountErrorUnknown, "The service could not be asked."));
                }
            });
        });
}

} // namespace sdk
