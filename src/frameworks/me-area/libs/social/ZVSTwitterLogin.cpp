/*
 * Asks the system account store for access to the Twitter accounts and ends the login with the
 * outcome. The answer arrives later in a handler, which first settles whether there is an account
 * at all and only then looks at whether access was granted.
 */
#include "frameworks/me-area/libs/social/ZVSTwitterLogin.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "sdk/AccountStore.h"

std::shared_ptr<ZVSTwitterLogin> ZVSTwitterLogin::create() {
    return std::shared_ptr<ZVSTwitterLogin>(new ZVSTwitterLogin());
}

void ZVSTwitterLogin::startLogin() {
    auto store = sdk::AccountStore::create();
    auto self = std::static_pointer_cast<ZVSTwitterLogin>(shared_from_this());
    store->requestAccessToAccountsWithType(
        sdk::kAccountTypeTwitter, {}, [self, store](bool granted, std::optional<core::Error> error) {
            if (error) ZVSLog("%@", error->description());
            const auto accounts = store->accountsWithAccountType(sdk::kAccountTypeTwitter);
            // back() must not be called on an empty list, so null stands for "no account". Of
            // several accounts the last one is used.
            auto last = accounts.empty() ? nullptr : accounts.back();
            // "No access" needs at least one listed account. A refusal with an empty list falls
            // through to "no account" below, whatever the error was.
            if ((!error || error->code != sdk::AccountErrorAccountNotFound) && last) {
                if (granted) {
                    auto account = ZVSAccount::initWithAccountInAccountStore(last, store);
                    self->setAccount(account);
                    self->complete(ZVSLoginStatus::LoggedIn, account, std::nullopt);
                } else {
                    self->warnUserAboutNoAccess();
                    self->complete(ZVSLoginStatus::Failed, nullptr, ZVSMakeError(ZVSErrorCodeNoAccess));
                }
                return;
            }
            self->complete(ZVSLoginStatus::Failed, nullptr, ZVSMakeError(ZVSErrorCodeNoAccount));
            self->warnUserAboutNoAccount();
        });
}
