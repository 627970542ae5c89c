/*
 * Asks the system account store for access to the Sina Weibo accounts and turns the answer into
 * one login result. The request is asynchronous: startLogin returns at once, and the handler later
 * ends the login with an account, with "no account" or with "no access".
 */
#include "frameworks/me-area/libs/social/ZVSSinaWeiboLogin.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "sdk/AccountStore.h"

std::shared_ptr<ZVSSinaWeiboLogin> ZVSSinaWeiboLogin::create() {
    return std::shared_ptr<ZVSSinaWeiboLogin>(new ZVSSinaWeiboLogin());
}

void ZVSSinaWeiboLogin::startLogin() {
    auto store = sdk::AccountStore::create();
    auto self = std::static_pointer_cast<ZVSSinaWeiboLogin>(shared_from_this());
    // The handler holds both the login and the store, so neither goes away before the answer has
    // been dealt with.
    store->requestAccessToAccountsWithType(
        sdk::kAccountTypeSinaWeibo, {}, [self, store](bool granted, std::optional<core::Error> error) {
            if (error) ZVSLog("%@", error->description());
            const auto accounts = store->accountsWithAccountType(sdk::kAccountTypeSinaWeibo);
            // Access granted to no account at all is "no account" too, not a login without one.
            if ((error && error->code == sdk::AccountErrorAccountNotFound) || (granted && accounts.empty())) {
                self->complete(ZVSLoginStatus::Failed, nullptr, ZVSMakeError(ZVSErrorCodeNoAccount));
                self->warnUserAboutNoAccount();
                return;
            }
            // The list can't be empty here, as access granted to an empty list has already
            // returned above, so back() is valid. With several accounts the last one is taken.
            if (granted) {
                auto account = ZVSAccount::initWithAccountInAccountStore(accounts.back(), store);
                self->setAccount(account);
                self->complete(ZVSLoginStatus::LoggedIn, account, std::nullopt);
                return;
            }
            self->warnUserAboutNoAccess();
            self->complete(ZVSLoginStatus::Failed, nullptr, ZVSMakeError(ZVSErrorCodeNoAccess));
        });
}
