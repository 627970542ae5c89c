#include "frameworks/me-area/login/ZVLoginSocialNetworkLibrary.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"

#include "core/DispatchQueue.h"
#include "core/RunLoop.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "ui/AlertView.h"

namespace {

// The library's account as the flow sees it: its token (an empty one is none).
std::shared_ptr<ZVLoginSocialNetwork::Account> accountOf(const std::shared_ptr<ZVSAccount>& account) {
    if (!account) return nullptr;
    auto converted = std::make_shared<ZVLoginSocialNetwork::Account>();
    if (!account->oauthToken().empty()) converted->oauthToken = account->oauthToken();
    converted->libraryAccount = account;
    return converted;
}

// The flow's screens hear the library's end on the main thread: the library ends a login whose
// options are incomplete on a background queue.
ZVSLoginCompletionHandler passOn(ZVLoginSocialNetwork::AccountHandler handler) {
    return [handler](ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account, std::optional<core::Error>) {
        if (!handler) return;
        if (core::RunLoop::isMainThread()) return handler(static_cast<int>(status), accountOf(account));
        core::DispatchQueue::main()->async(
            [handler, status, account] { handler(static_cast<int>(status), accountOf(account)); });
    };
}

} // namespace

void ZVLoginSocialNetworkLibrary::requestAccount(AccountHandler handler) {
    auto login = ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    if (!login) {
        if (handler) handler(Failed, nullptr);
        return;
    }
    login->loginWithCompletionHandler(passOn(std::move(handler)));
}

void ZVLoginSocialNetworkLibrary::renewCredentialsOfAccount(const std::shared_ptr<Account>& account,
                                                            AccountHandler handler) {
    auto libraryAccount = account ? std::static_pointer_cast<ZVSAccount>(account->libraryAccount) : nullptr;
    if (!libraryAccount) {
        if (handler) handler(Failed, nullptr);
        return;
    }
    // The library's renewal, as every request of the social network renews: a login through
    // the network's kit forgets the rejected token and asks the network's page for a new one;
    // a user's cancel there stays one.
    ZVSLogin::renewCredentialsOfAccountCompletionHandler(libraryAccount, passOn(std::move(handler)));
}

void ZVLoginSocialNetworkLibrary::requestMe(const std::string&, ProfileHandler handler) {
    // The profile of the session the login opened (whose token the flow holds).
    sdk::SocialNetworkKit::startGraphRequest(
        sdk::SocialNetworkSession::activeSession(), "me", {}, "GET",
        [handler](const core::Value& result, const std::optional<core::Error>& error) {
            if (!handler) return;
            if (sdk::SocialNetworkErrors::category(error) ==
                sdk::SocialNetworkErrorCategory::AuthenticationReopenSession) {
                handler(std::nullopt, core::Error{kErrorDomain, kErrorTokenRejected, error->message, {}});
                return;
            }
            if (error || !result.asDictionary()) {
                handler(std::nullopt, error ? error
                                            : std::optional<core::Error>(
                                                  core::Error{"com.zelvor.social", 4, "No profile", {}}));
                return;
            }
            handler(*result.asDictionary(), std::nullopt);
        });
}

void ZVLoginSocialNetworkLibrary::showAuthenticationFailedAlert() {
    if (auto login = ZVSLogin::loginToSocialCommunityWithType(ZVSSocialCommunityTypeFacebook))
        if (auto alert = login->alertViewWhenAuthenticationFailed()) alert->show();
}

bool ZVLoginSocialNetworkLibrary::logsInOutsideTheApplication() const {
    return sdk::SocialNetworkKit::logsInInBrowser();
}
