/*
 * Logs in through the kit's session and puts that session's access token into the login's account.
 * loginToFacebook checks the options, then takes one of four ways: reuse the active session, widen
 * its permissions, reopen it, or open a new one. Whichever way it takes, the answer arrives in
 * sessionStateChanged, which turns it into a login status or starts the login over once. New and
 * reopened sessions answer through the handler slot of the shared ZVSFacebookSession, so that slot
 * must be filled before the session is opened.
 */
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"

#include "core/DispatchQueue.h"
#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSFacebookSession.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"

#include <algorithm>
#include <set>

namespace {
// How often a login starts over when the kit asks for a new session before it gives up.
constexpr int kMaximumLoginRestarts = 1;
} // namespace

// The options are only stored here; they are checked when the login starts, so a missing app id
// shows up as a failed login and not as a null result.
std::shared_ptr<ZVSFacebookLogin>
ZVSFacebookLogin::initWithAppIDPermissionsAudience(std::optional<std::string> appID,
                                                   std::vector<std::string> permissions,
                                                   std::optional<std::string> audience) {
    // The constructor is protected, which std::make_shared could not reach.
    auto login = std::shared_ptr<ZVSFacebookLogin>(new ZVSFacebookLogin());
    login->_appID = std::move(appID);
    login->_permissions = std::move(permissions);
    login->_audience = std::move(audience);
    auto account = std::make_shared<ZVSAccount>();
    account->setCommunityType(ZVSSocialCommunityTypeFacebook);
    login->setAccount(account);
    return login;
}

void ZVSFacebookLogin::initializeFacebookSDKWithAppIdUrlSuffix(const std::string& appId,
                                                               const std::string& urlSuffix) {
    sdk::SocialNetworkKit::setDefaultURLSchemeSuffix(urlSuffix);
    sdk::SocialNetworkKit::setDefaultAppID(appId);
}

// Without an active session no login waits for the URL, and the answer is false.
bool ZVSFacebookLogin::handleOpenURL(const std::string& url) {
    auto session = sdk::SocialNetworkSession::activeSession();
    return session && session->handleOpenURL(url);
}

void ZVSFacebookLogin::renewCredentialsOfAccountCompletionHandler(const std::shared_ptr<ZVSAccount>&,
                                                                  ZVSLoginCompletionHandler handler) {
    // Without a system account: the library's renewal of a login through the kit.
    ZVSLogin::renewCredentialsOfAccountCompletionHandler(nullptr, std::move(handler));
}

void ZVSFacebookLogin::forgetRejectedToken() {
    if (auto session = sdk::SocialNetworkSession::activeSession()) session->closeAndClearTokenInformation();
}

// A missing or unknown audience falls through to Everyone, the widest one. loginToFacebook refuses
// a missing audience when publishing is wanted, so there only an unknown text can end up at that
// default.
int ZVSFacebookLogin::kitAudienceForLoginAudience(const std::optional<std::string>& audience) {
    if (audience && *audience == ZVSLoginOptionFacebookAudienceOnlyMe)
        return sdk::SocialNetworkAudienceOnlyMe;
    if (audience && *audience == ZVSLoginOptionFacebookAudienceFriends)
        return sdk::SocialNetworkAudienceFriends;
    return sdk::SocialNetworkAudienceEveryone;
}

void ZVSFacebookLogin::startLogin() {
    loginToFacebook();
}

void ZVSFacebookLogin::loginToFacebook() {
    // The callbacks below hold this pointer, which keeps the login alive until the kit has
    // answered.
    auto self = std::static_pointer_cast<ZVSFacebookLogin>(shared_from_this());
    std::optional<core::Error> invalid;
    if (!_appID || _appID->empty())
        invalid = ZVSMakeError(ZVSErrorCodeInvalidFacebookLoginOptions,
                               "Facebook app id not set in the options dictionary.");
    else if (_permissions.empty())
        invalid = ZVSMakeError(ZVSErrorCodeInvalidFacebookLoginOptions,
                               "Facebook permissions are not set in the options dictionary.");
    // std::all_of is true for an empty list, so missing permissions count as read-only here and
    // keep their own error instead of getting the one about the audience.
    const bool allRead =
        std::all_of(_permissions.begin(), _permissions.end(), sdk::SocialNetworkSession::isReadPermission);
    // Checked after the others: a missing audience is the error reported when it is missing.
    if (!_audience && !allRead)
        invalid = ZVSMakeError(ZVSErrorCodeInvalidFacebookLoginOptions,
                               "Facebook audience not set in the options dictionary; publishing needs one.");
    // Reported from a global queue, so the completion handler is not called from within the call
    // that started the login.
    if (invalid) {
        core::DispatchQueue::global()->async(
            [self, invalid] { self->complete(ZVSLoginStatus::Failed, nullptr, invalid); });
        return;
    }

    auto handler = [self](const std::shared_ptr<sdk::SocialNetworkSession>& session,
                          const std::optional<core::Error>& error) {
        self->sessionStateChanged(session, error);
    };
    auto shared = ZVSFacebookSession::sharedSession();
    // Captures by reference, so it may only be called before this function returns. The handler
    // goes in first because the slot is emptied after each report; a restarted login therefore has
    // to install it again.
    auto openNew = [&] {
        shared->setInternalSessionChangedBlock(handler);
        if (allRead)
            shared->openNewSessionWithReadPermissions(_permissions);
        else
            shared->openNewSessionWithPublishPermissionsAudience(_permissions,
                                                                 kitAudienceForLoginAudience(_audience));
    };

    auto active = sdk::SocialNetworkSession::activeSession();
    if (!active) {
        openNew();
        return;
    }
    const auto state = active->state();
    const bool open = active->isOpen() && state != sdk::SocialNetworkSessionState::Closed &&
                      state != sdk::SocialNetworkSessionState::ClosedLoginFailed;
    const auto granted = active->permissions();
    const std::set<std::string> grantedSet(granted.begin(), granted.end());
    // Extra granted permissions do no harm: with "email" and "user_friends" granted, a login that
    // wants only "email" is a subset and needs no new consent.
    const bool subset = std::all_of(_permissions.begin(), _permissions.end(),
                                    [&](const std::string& p) { return grantedSet.count(p) > 0; });
    const bool token = !active->accessToken().empty();

    // Nothing has to be asked of the network: the handler runs at once, inside this call, and the
    // login ends with the token the session already has.
    if (open && subset && token) {
        handler(active, std::nullopt);
    } else if (open && token) {
        // The kit calls this directly, without the shared session's slot, so no handler is
        // installed on this path.
        auto permissionsDone = [handler](const std::shared_ptr<sdk::SocialNetworkSession>& session,
                                         const std::optional<core::Error>& error) {
            handler(session, error);
        };
        if (allRead)
            active->requestNewReadPermissions(_permissions, permissionsDone);
        else
            active->requestNewPublishPermissions(_permissions, kitAudienceForLoginAudience(_audience),
                                                 permissionsDone);
    } else if (!open && subset && token) {
        // A closed session that still has a token and all wanted permissions is opened again. If a
        // wanted permission were missing, the last branch would open a new session instead.
        shared->setInternalSessionChangedBlock(handler);
        shared->reopenSession(active);
    } else {
        openNew();
    }
}

void ZVSFacebookLogin::sessionStateChanged(const std::shared_ptr<sdk::SocialNetworkSession>& session,
                                           const std::optional<core::Error>& error) {
    // An open session with an error is one whose wider permissions were refused: the error
    // decides, not the state.
    if (session && session->isOpen() && !error) {
        // The token must be in the account before complete hands that account to the caller.
        account()->setOauthToken(session->accessToken());
        complete(ZVSLoginStatus::LoggedIn, account(), std::nullopt);
        return;
    }
    switch (sdk::SocialNetworkErrors::category(error)) {
    case sdk::SocialNetworkErrorCategory::Invalid:
        return;
    case sdk::SocialNetworkErrorCategory::AuthenticationReopenSession:
        // With a limit of 1, the first request for a new session compares 0 < 1 and starts over;
        // the second compares 1 < 1 and the login fails with the kit's error.
        if (_restarts++ < kMaximumLoginRestarts) {
            loginToFacebook();
            return;
        }
        complete(ZVSLoginStatus::Failed, nullptr, error);
        return;
    case sdk::SocialNetworkErrorCategory::Permissions:
        // The user refused a permission: the login fails as one without access.
        warnUserAboutNoAccess();
        // The kit's error is replaced by the library's own code, so callers can tell a refusal by
        // ZVSErrorCodeNoAccess; only the message text is kept.
        complete(ZVSLoginStatus::Failed, nullptr,
                 ZVSMakeError(ZVSErrorCodeNoAccess, error ? error->message : std::string()));
        return;
    case sdk::SocialNetworkErrorCategory::UserCancelled:
        complete(ZVSLoginStatus::Cancelled, nullptr, error);
        return;
    default:
        if (sdk::SocialNetworkErrors::shouldNotifyUser(error)) ZVSFacebookSession::presentError(*error);
        complete(ZVSLoginStatus::Failed, account(), error);
        return;
    }
}
