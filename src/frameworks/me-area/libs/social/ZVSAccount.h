#pragma once
#include "frameworks/me-area/libs/social/ZVSConstants.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sdk {
class Account;
class AccountStore;
} // namespace sdk

// A logged-in account of a community: the system account (Twitter, Sina Weibo) with the store
// that holds it, or the result of a Facebook login (no system account; the token is the
// login session's).
class ZVSAccount {
public:
    ZVSAccount() = default;
    // All six fields from the system account: identifier, user name, the credential's token
    // and the community (0 for an account of the Facebook type, otherwise 1).
    ZVSAccount(std::shared_ptr<sdk::Account> account, std::shared_ptr<sdk::AccountStore> accountStore);
    static std::shared_ptr<ZVSAccount>
    initWithAccountInAccountStore(std::shared_ptr<sdk::Account> account,
                                  std::shared_ptr<sdk::AccountStore> store);

    const std::string& identifier() const { return _identifier; }
    void setIdentifier(std::string identifier) { _identifier = std::move(identifier); }
    const std::string& username() const { return _username; }
    void setUsername(std::string username) { _username = std::move(username); }
    // The access token: never log it or show it.
    const std::string& oauthToken() const { return _oauthToken; }
    void setOauthToken(std::string token) { _oauthToken = std::move(token); }
    int32_t communityType() const { return _communityType; }
    void setCommunityType(int32_t type) { _communityType = type; }
    const std::shared_ptr<sdk::Account>& account() const { return _account; }
    const std::shared_ptr<sdk::AccountStore>& accountStore() const { return _accountStore; }

    // Runs a login of the type without warnings and reports whether an account is available
    // (the login's error is not "no account") with the login's error code (0 without one).
    static void checkAvailabilityOfAccountOfSocialCommunityTypeCompletion(
        int32_t type, std::function<void(bool available, int errorCode)> completion);

private:
    std::string _identifier;
    std::string _username;
    std::string _oauthToken;
    int32_t _communityType = ZVSSocialCommunityTypeTwitter;
    std::shared_ptr<sdk::Account> _account;
    std::shared_ptr<sdk::AccountStore> _accountStore;
};
