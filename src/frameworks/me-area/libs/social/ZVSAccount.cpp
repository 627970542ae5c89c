/*
 * Copies what callers need out of a system account when the object is built, and tests whether a
 * community has an account by running a quiet login and judging its error code.
 */
#include "frameworks/me-area/libs/social/ZVSAccount.h"

#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "sdk/AccountStore.h"

ZVSAccount::ZVSAccount(std::shared_ptr<sdk::Account> account, std::shared_ptr<sdk::AccountStore> accountStore)
    : _account(std::move(account))
    , _accountStore(std::move(accountStore)) {
    // Without a system account the fields keep their defaults and just the store is set.
    if (!_account) return;
    _identifier = _account->identifier();
    _username = _account->username();
    _oauthToken = _account->credential().oauthToken;
    _communityType = _account->accountType() == sdk::kAccountTypeFacebook ? ZVSSocialCommunityTypeFacebook
                                                                          : ZVSSocialCommunityTypeTwitter;
}

std::shared_ptr<ZVSAccount>
ZVSAccount::initWithAccountInAccountStore(std::shared_ptr<sdk::Account> account,
                                          std::shared_ptr<sdk::AccountStore> store) {
    return std::make_shared<ZVSAccount>(std::move(account), std::move(store));
}

void ZVSAccount::checkAvailabilityOfAccountOfSocialCommunityTypeCompletion(
    int32_t type, std::function<void(bool available, int errorCode)> completion) {
    auto login = ZVSLogin::loginToSocialCommunityWithType(type);
    if (!login) {
        // A type without a login is answered at once, inside this call, with code 0.
        if (completion) completion(false, 0);
        return;
    }
    login->setDisplayUserWarnings(false);
    login->loginWithCompletionHandler(
        [completion](ZVSLoginStatus, std::shared_ptr<ZVSAccount>, std::optional<core::Error> error) {
            const int code = error ? static_cast<int>(error->code) : 0;
            // Only "no account" counts as unavailable: denied access (code 1) reports true with
            // code 1.
            if (completion) completion(code != ZVSErrorCodeNoAccount, code);
        });
}
