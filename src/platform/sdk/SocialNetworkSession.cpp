/*
 * Runs the login of a social network session as an OAuth authorization code flow with a proof key,
 * and keeps the resulting token in memory and in the secret store. start() records a fresh state
 * and verifier and shows the login page, handleOpenURL() matches the callback to that state,
 * exchange() trades the code for a token on a worker queue, and finish() records the outcome on
 * the main loop and tells the handlers. The steps share one Impl under its mutex, held by shared
 * pointer so that queued work can outlive a call. The process-wide active session sits in a slot
 * with a mutex of its own.
 */
#include "sdk/SocialNetworkSession.h"

#include "core/Clock.h"
#include "core/DispatchQueue.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "core/SecretStore.h"
#include "device/Application.h"
#include "net/URLConnection.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialRequest.h"
#include "sdk/internal/SdkCrypto.h"
#include "sdk/internal/SocialNetworkLogin.h"
#include "sdk/internal/UrlText.h"
#include "ui/NavigationController.h"
#include "ui/PresentWhenFree.h"

#include <algorithm>

namespace sdk {

// ---- errors ----

core::Error SocialNetworkErrors::make(int code, SocialNetworkErrorCategory category, std::string message,
                                      std::string userMessage) {
    core::Error error{kSocialNetworkErrorDomain, code, std::move(message), {}};
    error.userInfo[kSocialNetworkErrorCategoryKey] = static_cast<int>(category);
    // The user message also decides whether the user is to be told: with an empty one neither key
    // is set and shouldNotifyUser() answers false. A cancelled login is built that way, so it
    // carries nothing to show, while a failed connection passes a text.
    if (!userMessage.empty()) {
        error.userInfo[kSocialNetworkErrorUserMessageKey] = userMessage;
        error.userInfo[kSocialNetworkErrorShouldNotifyUserKey] = true;
    }
    return error;
}

// No error gives Invalid; an error without the category key, such as one not built by make(),
// gives Other. The enum travels through userInfo as an int, hence the casts on both sides.
SocialNetworkErrorCategory SocialNetworkErrors::category(const std::optional<core::Error>& error) {
    if (!error) return SocialNetworkErrorCategory::Invalid;
    auto it = error->userInfo.find(kSocialNetworkErrorCategoryKey);
    if (it == error->userInfo.end()) return SocialNetworkErrorCategory::Other;
    return static_cast<SocialNetworkErrorCategory>(
        it->second.intOr(static_cast<int>(SocialNetworkErrorCategory::Other)));
}

// Reads the flag that make() sets together with the user message. No error, a missing key or a
// value that is not a boolean all count as no.
bool SocialNetworkErrors::shouldNotifyUser(const std::optional<core::Error>& error) {
    if (!error) return false;
    auto it = error->userInfo.find(kSocialNetworkErrorShouldNotifyUserKey);
    return it != error->userInfo.end() && it->second.boolOr(false);
}

std::string SocialNetworkErrors::userMessage(const std::optional<core::Error>& error) {
    if (!error) return {};
    auto it = error->userInfo.find(kSocialNetworkErrorUserMessageKey);
    return it == error->userInfo.end() ? std::string() : it->second.stringOr(std::string());
}

// Both states mean a token is in use. The second is reached when a login succeeds on a session
// that was already open, so test with this rather than comparing with Open alone.
bool isOpenState(SocialNetworkSessionState state) {
    return state == SocialNetworkSessionState::Open || state == SocialNetworkSessionState::OpenTokenExtended;
}

// ---- the session ----

struct SocialNetworkSession::Impl {
    // Guards the fields below. It is not recursive, and the session's accessors lock it too, so
    // code that holds it must read the fields directly, and handlers are called only after it is
    // released.
    mutable std::mutex mutex;
    SocialNetworkSessionState state = SocialNetworkSessionState::Created;
    std::vector<std::string> permissions;
    std::string token;
    // Seconds since 1970, or 0 when the network named no lifetime; storedSession() then applies no
    // expiry check.
    double expires = 0;
    int audience = SocialNetworkAudienceNone;
    // Stays for the life of the session and hears of each later outcome, unlike
    // permissionsHandler, which is used up by the login it was given for.
    StateHandler handler;

    // The login in progress: what was asked, and the state and verifier only this login knows.
    bool pending = false;
    // Works as a one-time ticket. It is emptied as soon as an answer is accepted or the login is
    // given up, while pending stays true until finish() has run. Pending with an empty state
    // therefore means that the outcome is already on its way.
    std::string pendingState;
    // Sent to the token address in the exchange. The login page's URL carries only its SHA-256
    // challenge, so a code picked up on the way back is of no use without it.
    std::string verifier;
    std::string authorizationURL;
    // Not reset when the login ends: finish() still reads it afterwards to work out which
    // permissions were not granted.
    std::vector<std::string> requested;
    int requestedAudience = SocialNetworkAudienceNone;
    PermissionsHandler permissionsHandler;
    // A login handed to the system browser: whether the application has left for it since, and
    // the observations of the application's activity that tell.
    bool leftForBrowser = false;
    // Held only while a browser login waits. finish() moves both out, which ends the watching.
    core::Observation browserLeft;
    core::Observation browserReturned;
};

namespace {

std::mutex& activeMutex() {
    static std::mutex mutex;
    return mutex;
}
// The slot lives inside a function so that it exists on first use, whatever the order of static
// initialisation. Reach it only with activeMutex() held, as the two accessors do.
std::shared_ptr<SocialNetworkSession>& activeSlot() {
    static std::shared_ptr<SocialNetworkSession> session;
    return session;
}

// The value for the login page's default_audience parameter. No audience, or an unknown number,
// gives an empty text, and start() then leaves the parameter out.
std::string audienceName(int audience) {
    switch (audience) {
    case SocialNetworkAudienceOnlyMe:
        return "only_me";
    case SocialNetworkAudienceFriends:
        return "friends";
    case SocialNetworkAudienceEveryone:
        return "everyone";
    default:
        return {};
    }
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& item : list) {
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

// Splits at commas and spaces and drops empty pieces. For "a, b" the first cut at 1 gives "a", the
// next cut at 2 gives an empty piece that is skipped, and the rest from 3 gives "b". An empty text
// gives an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(", ", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Keeps the order of the first list and appends what is new from the second: {email} with {email,
// publish_actions} gives {email, publish_actions}. The first list is taken by value because it
// becomes the result.
std::vector<std::string> unionOf(std::vector<std::string> a, const std::vector<std::string>& b) {
    for (const auto& item : b) {
        if (std::find(a.begin(), a.end(), item) == a.end()) a.push_back(item);
    }
    return a;
}

// The parameters of a callback URL: its query and its fragment.
SocialParameters callbackParameters(const std::string& url) {
    SocialParameters out;
    const size_t q = url.find('?');
    const size_t hash = url.find('#');
    if (q != std::string::npos) {
        const size_t end = hash != std::string::npos && hash > q ? hash : url.size();
        auto query = OAuth1::parseQuery(std::string_view(url).substr(q + 1, end - q - 1));
        out.insert(out.end(), query.begin(), query.end());
    }
    if (hash != std::string::npos) {
        auto fragment = OAuth1::parseQuery(std::string_view(url).substr(hash + 1));
        out.insert(out.end(), fragment.begin(), fragment.end());
    }
    return out;
}

// The first match wins. Since callbackParameters() puts the query first, a name found in both the
// query and the fragment takes its value from the query.
std::optional<std::string> parameter(const SocialParameters& parameters, const std::string& name) {
    for (const auto& [key, value] : parameters) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// finish() calls this with the session's lock held, so everything needed comes in as arguments and
// the session itself must not be asked. A failed write is only logged: the login stays good until
// the application ends.
void saveToken(const std::string& token, double expires, const std::vector<std::string>& permissions) {
    core::Array list;
    for (const auto& p : permissions)
        list.emplace_back(p);
    // The application id is stored beside the token because a token belongs to one application;
    // storedSession() ignores an entry saved under another id.
    core::Dictionary stored{{"appId", SocialNetworkKit::defaultAppID()},
                            {"token", token},
                            {"expires", expires},
                            {"permissions", list}};
    if (!core::SecretStore::shared().set(SocialNetworkKit::kSessionSecretKey, core::Json::serialize(stored)))
        core::logWarning("Social", "the login could not be kept for the next start");
}

} // namespace

// The permissions are only those wanted at this point. They become the scope if openWithHandler()
// has to start a login, and the login's outcome replaces them.
SocialNetworkSession::SocialNetworkSession(std::vector<std::string> permissions)
    : _impl(std::make_shared<Impl>()) {
    _impl->permissions = std::move(permissions);
}

SocialNetworkSession::~SocialNetworkSession() = default;

std::shared_ptr<SocialNetworkSession> SocialNetworkSession::activeSession() {
    std::lock_guard lock(activeMutex());
    return activeSlot();
}

void SocialNetworkSession::setActiveSession(std::shared_ptr<SocialNetworkSession> session) {
    std::lock_guard lock(activeMutex());
    activeSlot() = std::move(session);
}

// Rebuilds a session from the secret store without asking the network. It gives null when nothing
// is stored, the token is empty, the application id differs or the token has expired. The result
// is neither active nor open yet: openWithHandler() takes it from CreatedTokenLoaded to Open.
std::shared_ptr<SocialNetworkSession> SocialNetworkSession::storedSession() {
    const auto text = core::SecretStore::shared().get(SocialNetworkKit::kSessionSecretKey);
    if (!text) return nullptr;
    // Text that does not parse becomes an empty value, so a damaged entry ends at the token test
    // below like a missing one.
    const auto stored = core::Json::parse(*text).value_or(core::Value());
    const std::string token = stored["token"].stringOr(std::string());
    const double expires = stored["expires"].doubleOr(0);
    if (token.empty() || stored["appId"].stringOr(std::string()) != SocialNetworkKit::defaultAppID())
        return nullptr;
    // An expiry of 0 means none is known and passes. Otherwise the token must outlast this moment:
    // with an expiry of 4600 it is accepted at 4599 and refused at 4600.
    if (expires > 0 && expires <= core::clock().timeIntervalSince1970()) return nullptr;
    std::vector<std::string> permissions;
    if (const core::Array* list = stored["permissions"].asArray()) {
        for (const auto& p : *list) {
            if (p.asString()) permissions.push_back(*p.asString());
        }
    }
    auto session = std::make_shared<SocialNetworkSession>(std::move(permissions));
    session->_impl->token = token;
    session->_impl->expires = expires;
    session->_impl->state = SocialNetworkSessionState::CreatedTokenLoaded;
    return session;
}

bool SocialNetworkSession::isReadPermission(const std::string& permission) {
    // rfind with position 0 can match only at the start, so it is a prefix test: "publish_actions"
    // gives 0 and is not a read permission, while "email" matches nothing and is one. The last
    // three names have no such prefix and are compared whole.
    return !(permission.rfind("publish", 0) == 0 || permission.rfind("manage", 0) == 0 ||
             permission == "ads_management" || permission == "create_event" || permission == "rsvp_event");
}

SocialNetworkSessionState SocialNetworkSession::state() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->state;
}

std::vector<std::string> SocialNetworkSession::permissions() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->permissions;
}

std::string SocialNetworkSession::accessToken() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->token;
}

double SocialNetworkSession::expirationDate() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->expires;
}

int SocialNetworkSession::defaultAudience() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->audience;
}

std::string SocialNetworkSession::pendingAuthorizationURL() const {
    std::lock_guard lock(_impl->mutex);
    // The URL stays in the Impl after the login has ended, so the pending flag decides whether it
    // is given out.
    return _impl->pending ? _impl->authorizationURL : std::string();
}

namespace {

// Everything that changes a session's state runs on the main thread; these helpers tell the
// handlers there.
struct SessionFlow {
    static void notify(const std::shared_ptr<SocialNetworkSession>& session,
                       const SocialNetworkSession::StateHandler& handler, SocialNetworkSessionState state,
                       std::optional<core::Error> error) {
        // Called without the session's lock, so that a handler may ask the session for its state
        // or token, or start another request, without a deadlock.
        if (handler) handler(session, state, error);
    }
};

} // namespace

// Login steps, as free functions over the session's inner state.
namespace detail_login {

// The common end of a login, good or bad. Under the lock it clears the pending login and records
// the outcome; after that it calls the handlers from local copies. An absent granted list means
// that the network did not say what it granted, which differs from an empty list, meaning nothing
// was granted.
void finish(const std::shared_ptr<SocialNetworkSession>& session,
            const std::shared_ptr<SocialNetworkSession::Impl>& impl, std::optional<core::Error> error,
            std::string token = {}, double expires = 0,
            std::optional<std::vector<std::string>> granted = std::nullopt) {
    SocialNetworkSession::StateHandler handler;
    SocialNetworkSession::PermissionsHandler permissionsHandler;
    SocialNetworkSessionState state;
    core::Observation browserLeft, browserReturned; // let go of outside the lock
    {
        std::lock_guard lock(impl->mutex);
        // Must be read before the state changes below: it tells a first login from an extension of
        // an open session, and so decides the new state, the merging of permissions and what a
        // failure does.
        const bool wasOpen = isOpenState(impl->state);
        // Moved out, so that it is called once at most and a later login does not call it again.
        permissionsHandler = std::move(impl->permissionsHandler);
        impl->permissionsHandler = nullptr;
        impl->pending = false;
        impl->pendingState.clear();
        impl->verifier.clear();
        browserLeft = std::move(impl->browserLeft);
        browserReturned = std::move(impl->browserReturned);
        if (!error) {
            impl->token = std::move(token);
            impl->expires = expires;
            // Without word from the network on what it granted, it granted what was asked.
            impl->permissions =
                granted ? std::move(*granted)
                        : unionOf(wasOpen ? impl->permissions : std::vector<std::string>{}, impl->requested);
            // A login asked for without an audience, as the read ones are, leaves the audience
            // chosen earlier in place.
            if (impl->requestedAudience != SocialNetworkAudienceNone)
                impl->audience = impl->requestedAudience;
            impl->state =
                wasOpen ? SocialNetworkSessionState::OpenTokenExtended : SocialNetworkSessionState::Open;
            saveToken(impl->token, impl->expires, impl->permissions);
        } else if (!wasOpen) {
            // Only a session that was not open becomes failed. When an open one asked for more and
            // was refused, its state, token and permissions stay as they were and it remains
            // usable.
            impl->state = SocialNetworkSessionState::ClosedLoginFailed;
        }
        state = impl->state;
        handler = impl->handler;
    }
    if (permissionsHandler) {
        // Asked for more, the user may still say no to some: that is a permission problem.
        if (!error) {
            // Fetched before the lock below is taken, because permissions() locks the same mutex
            // and would deadlock inside it. With {email, publish_actions} requested and {email}
            // granted, publish_actions is missing and the success becomes a permission error,
            // though the new token has already been recorded and saved.
            const auto now = session->permissions();
            std::vector<std::string> missing;
            {
                std::lock_guard lock(impl->mutex);
                for (const auto& p : impl->requested) {
                    if (std::find(now.begin(), now.end(), p) == now.end()) missing.push_back(p);
                }
            }
            if (!missing.empty())
                error = SocialNetworkErrors::make(SocialNetworkErrorPermissionDenied,
                                                  SocialNetworkErrorCategory::Permissions,
                                                  "The user did not grant " + joined(missing) + ".");
        }
        // This handler hears first. After an error it is the only one told; after a success the
        // state handler follows with the new state.
        permissionsHandler(session, error);
        if (error) return;
    }
    SessionFlow::notify(session, handler, state, error);
}

// Ends the login in progress, if one still is, with the error.
void failIfPending(const std::shared_ptr<SocialNetworkSession>& session,
                   const std::shared_ptr<SocialNetworkSession::Impl>& impl, core::Error error) {
    {
        std::lock_guard lock(impl->mutex);
        // An empty pendingState means an answer has been accepted or another failure came first,
        // and that path calls finish() itself. This test does not tell one login from another, so
        // a caller that may report late has to compare the state beforehand.
        if (!impl->pending || impl->pendingState.empty()) return;
        // Taking the ticket under the lock lets one of several failure reports through. The lock
        // is released before finish(), which takes it again.
        impl->pendingState.clear();
    }
    finish(session, impl, std::move(error));
}

// Ends the session in a later turn of the main loop: there is no social network to ask.
void finishNotConfigured(const std::shared_ptr<SocialNetworkSession>& session,
                         const std::shared_ptr<SocialNetworkSession::Impl>& impl) {
    // Put off so that the caller's open or request call has returned before its handler runs, as
    // it would with a real login.
    core::RunLoop::main().async([session, impl] {
        finish(session, impl,
               SocialNetworkErrors::make(SocialNetworkErrorNotConfigured, SocialNetworkErrorCategory::Other,
                                         "The social network is not configured."));
    });
}

// The login page has gone to the system browser. Coming back to the application without the
// login's answer (it becomes active again after it had left for the browser) ends the login as
// cancelled, as leaving the browser without finishing does on the phone, so that nothing waits
// for an answer that will not come; an answer that arrives after that is refused. Only a
// return after the application has left counts: the window may still get the focus of the
// click that started the login after the page went out. An answer that comes before the
// return (handed over while the browser is in front) ends the login first.
void watchReturnFromBrowser(const std::weak_ptr<SocialNetworkSession>& weak,
                            const std::shared_ptr<SocialNetworkSession::Impl>& impl,
                            const std::string& state) {
    auto& center = core::NotificationCenter::defaultCenter();
    // The observations are stored in the Impl, so a strong pointer in their callbacks would make a
    // cycle that keeps it alive.
    std::weak_ptr<SocialNetworkSession::Impl> weakImpl = impl;
    auto left = center.addObserver(device::kApplicationWillResignActiveNotification, nullptr,
                                   [weakImpl, state](const core::Notification&) {
                                       auto impl = weakImpl.lock();
                                       if (!impl) return;
                                       std::lock_guard lock(impl->mutex);
                                       // The state ties the observation to its own login: one left
                                       // over from an earlier login must not mark a newer one as
                                       // having left.
                                       if (impl->pending && impl->pendingState == state)
                                           impl->leftForBrowser = true;
                                   });
    auto returned = center.addObserver(
        device::kApplicationDidBecomeActiveNotification, nullptr,
        [weak, weakImpl, state](const core::Notification&) {
            auto impl = weakImpl.lock();
            auto session = weak.lock();
            if (!impl || !session) return;
            {
                std::lock_guard lock(impl->mutex);
                // An answer that came while the browser was in front has already emptied
                // pendingState, so it no longer equals this login's state, and the return does not
                // cancel an exchange that is still running.
                if (!impl->pending || impl->pendingState != state || !impl->leftForBrowser) return;
                // From now on this login's answer is refused.
                impl->pendingState.clear();
            }
            core::logInfo("Social", "the login in the browser ended as cancelled: the application is "
                                    "active again without its answer");
            // Ended in a later turn: this observation goes with the login's end.
            core::RunLoop::main().async([session, impl] {
                finish(session, impl,
                       SocialNetworkErrors::make(SocialNetworkErrorLoginCancelled,
                                                 SocialNetworkErrorCategory::UserCancelled,
                                                 "The user came back without finishing the login."));
            });
        });
    std::lock_guard lock(impl->mutex);
    // Each browser login starts afresh; a departure noted for an earlier one must not make the
    // first activation look like a return.
    impl->leftForBrowser = false;
    impl->browserLeft = std::move(left);
    impl->browserReturned = std::move(returned);
}

// Trades the one-time code for a token. The blocking request runs on a worker queue and its
// outcome is carried back to the main loop for finish(). The strong pointers in the lambda keep
// the session alive until then, even if its owner lets go of it.
void exchange(const std::shared_ptr<SocialNetworkSession>& session,
              const std::shared_ptr<SocialNetworkSession::Impl>& impl, const std::string& code,
              const std::string& verifier) {
    const auto graph = SocialNetworkKit::graphURL();
    if (!graph) {
        finishNotConfigured(session, impl);
        return;
    }
    net::Request request(*graph + "/oauth/access_token");
    request.method = "POST";
    request.timeoutInterval = 60;
    // The code and its verifier go to the token address only.
    request.redirects = net::Redirects::SameOrigin;
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    // Each variable part is percent-encoded because the body is a form, where a "&" or "=" inside
    // a code would otherwise start a new field.
    request.body =
        "grant_type=authorization_code&client_id=" + OAuth1::percentEncode(SocialNetworkKit::defaultAppID()) +
        "&redirect_uri=" + OAuth1::percentEncode(SocialNetworkKit::redirectURI()) +
        "&code=" + OAuth1::percentEncode(code) + "&code_verifier=" + OAuth1::percentEncode(verifier);
    core::DispatchQueue::global()->async([session, impl, request] {
        const net::Result result = net::sendSynchronousRequest(request);
        std::optional<core::Error> error;
        std::string token;
        double expires = 0;
        std::optional<std::vector<std::string>> granted;
        // No response at all is worth another try and is marked Retry. An answer with another
        // status than 200, or without a token, is a refusal and is marked Other.
        if (!result.response) {
            error =
                SocialNetworkErrors::make(SocialNetworkErrorLoginFailed, SocialNetworkErrorCategory::Retry,
                                          "The login could not reach the network.",
                                          "The login failed. Check your internet connection and try again.");
        } else {
            const auto json = core::Json::parse(result.response->body).value_or(core::Value());
            token = json["access_token"].stringOr(std::string());
            if (result.response->statusCode != 200 || token.empty()) {
                error = SocialNetworkErrors::make(
                    SocialNetworkErrorLoginFailed, SocialNetworkErrorCategory::Other,
                    "The network did not accept the login.", "The login failed. Please try again.");
            } else {
                const double lifetime = json["expires_in"].doubleOr(0);
                // The network sends a lifetime in seconds, and the session keeps a moment: 3600
                // received at 1000 gives 4600. A missing or non-positive lifetime gives 0, no
                // known expiry.
                expires = lifetime > 0 ? core::clock().timeIntervalSince1970() + lifetime : 0;
                // Without this field granted stays unset and finish() assumes that what was asked
                // was granted. An empty text gives an empty list, and the requested permissions
                // then count as not granted.
                if (const std::string* scopes = json["granted_scopes"].asString())
                    granted = splitList(*scopes);
            }
        }
        core::RunLoop::main().async([session, impl, error, token, expires, granted] {
            finish(session, impl, error, token, expires, granted);
        });
    });
}

// Begins a login for a new session or for an open one that wants more. It returns at once; the
// outcome comes through finish(). Starting again while a login waits replaces the pending state,
// so the earlier page's answer no longer matches.
void start(const std::shared_ptr<SocialNetworkSession>& session,
           const std::shared_ptr<SocialNetworkSession::Impl>& impl, std::vector<std::string> requested,
           int audience, bool allowLoginUI) {
    const auto dialog = SocialNetworkKit::dialogURL();
    const std::string appID = SocialNetworkKit::defaultAppID();
    // The graph host is checked here although only exchange() uses it, so that the user is not led
    // through a login that could not be completed. A caller that allows no login page takes the
    // same way out.
    if (!dialog || !SocialNetworkKit::graphURL() || appID.empty() || !allowLoginUI) {
        finishNotConfigured(session, impl);
        return;
    }
    // The state returns in the callback and proves that it belongs to this login. The verifier
    // stays here, and only its hash goes into the URL, as the S256 method asks.
    const std::string state = internal::randomToken(16);
    const std::string verifier = internal::randomToken(32);
    std::string url = *dialog + "/dialog/oauth?client_id=" + OAuth1::percentEncode(appID) +
                      "&redirect_uri=" + OAuth1::percentEncode(SocialNetworkKit::redirectURI()) +
                      "&response_type=code&scope=" + OAuth1::percentEncode(joined(requested)) +
                      "&state=" + state + "&code_challenge=" + internal::sha256Base64Url(verifier) +
                      "&code_challenge_method=S256";
    if (!audienceName(audience).empty()) url += "&default_audience=" + audienceName(audience);
    {
        // Recorded before any page is shown, because handleOpenURL() and the failure callbacks
        // compare against these fields.
        std::lock_guard lock(impl->mutex);
        impl->pending = true;
        impl->pendingState = state;
        impl->verifier = verifier;
        impl->authorizationURL = url;
        impl->requested = std::move(requested);
        impl->requestedAudience = audience;
        // An open session keeps its state while it asks for more, so its token can be used in the
        // meantime.
        if (!isOpenState(impl->state)) impl->state = SocialNetworkSessionState::CreatedOpening;
    }

    // The page's callbacks hold the session weakly: a page left on the screen does not keep an
    // abandoned session alive, and once the session is gone they do nothing.
    std::weak_ptr<SocialNetworkSession> weak = session;
    // A page that cannot be shown (nothing on the screen to show it over, no browser) ends
    // the login as failed and says so: a login left waiting would hold its caller for ever.
    auto notShown = [weak, impl] {
        core::RunLoop::main().async([weak, impl] {
            if (auto s = weak.lock())
                failIfPending(s, impl,
                              SocialNetworkErrors::make(SocialNetworkErrorLoginFailed,
                                                        SocialNetworkErrorCategory::Other,
                                                        "The login page could not be shown.",
                                                        "The login page could not be opened."));
        });
    };
    if (SocialNetworkKit::logsInInBrowser()) {
        // A browser that could not be started (no opener, or one that found no browser) ends
        // the login, and says so: nothing would ever answer it.
        auto browserFailed = [weak, impl, state](bool opened) {
            if (opened) return;
            auto s = weak.lock();
            if (!s) return;
            {
                std::lock_guard lock(impl->mutex);
                // The opener may report after this login has ended or been replaced.
                // failIfPending() does not look at which login is waiting, so without this
                // comparison a late report could end a newer one.
                if (!impl->pending || impl->pendingState != state) return;
            }
            core::logWarning("Social", "the browser could not be started for the login page");
            failIfPending(
                s, impl,
                SocialNetworkErrors::make(SocialNetworkErrorLoginFailed, SocialNetworkErrorCategory::Other,
                                          "The browser could not be started.",
                                          "The browser could not be started to show the login page."));
        };
        if (!device::Application::shared().openURL(url, browserFailed)) {
            core::logWarning("Social", "the login page could not be opened: %@", redactedURL(url));
            notShown();
            return;
        }
        watchReturnFromBrowser(weak, impl, state);
        return;
    }
    auto screen = internal::SocialNetworkLoginViewController::create(
        url, SocialNetworkKit::urlScheme(),
        [weak, impl](const std::string& callback) {
            auto s = weak.lock();
            // A true result covers refusals by the network as well, since handleOpenURL() then
            // arranges the end of the login itself. Only an answer it did not accept goes on to
            // the failure below.
            if (!s || s->handleOpenURL(callback)) return;
            // The page was this login's only way to an answer, and it has closed: an answer
            // that is refused (another state, none) ends the login as failed.
            failIfPending(s, impl,
                          SocialNetworkErrors::make(SocialNetworkErrorStateMismatch,
                                                    SocialNetworkErrorCategory::Other,
                                                    "The login's answer was not the one asked for.",
                                                    "The login failed. Please try again."));
        },
        [weak, impl](bool cancelled) {
            auto s = weak.lock();
            if (!s) return;
            finish(s, impl,
                   cancelled ? SocialNetworkErrors::make(SocialNetworkErrorLoginCancelled,
                                                         SocialNetworkErrorCategory::UserCancelled,
                                                         "The user cancelled the login.")
                             : SocialNetworkErrors::make(
                                   SocialNetworkErrorLoginFailed, SocialNetworkErrorCategory::Retry,
                                   "The login page did not load.",
                                   "The login page could not be loaded. Check your internet connection."));
        });
    // A login asked for while another page is still closing (the publishing login that
    // follows a reading one) shows its page once that one has gone, not never.
    ui::PresentWhenFree::presentOnTop(
        ui::NavigationController::create(screen), true,
        [notShown](bool shown) {
            if (!shown) notShown();
        },
        [impl, state] {
            // Tells whether this very login is still the one waiting. It turns false when the
            // login ends, or when another start() has put its own state in place, so a page that
            // had to wait is not shown for nothing.
            std::lock_guard lock(impl->mutex);
            return impl->pending && impl->pendingState == state;
        });
}

} // namespace detail_login

// Takes the same path as the publishing login with no audience, so default_audience is left out of
// the URL. The permissions are passed on as given, without a check that they are read ones.
bool SocialNetworkSession::openActiveSessionWithReadPermissions(const std::vector<std::string>& permissions,
                                                                bool allowLoginUI, StateHandler handler) {
    return openActiveSessionWithPublishPermissions(permissions, SocialNetworkAudienceNone, allowLoginUI,
                                                   std::move(handler));
}

// Makes a new session and puts it in the active slot before the login starts, so that it can be
// found there when the callback arrives. Its permissions begin empty and are filled in by
// finish(). The result tells only that the dialog host and the application id are set; whether the
// login succeeded is for the handler to hear.
bool SocialNetworkSession::openActiveSessionWithPublishPermissions(
    const std::vector<std::string>& permissions, int defaultAudience, bool allowLoginUI,
    StateHandler handler) {
    auto session = std::make_shared<SocialNetworkSession>(std::vector<std::string>{});
    session->_impl->handler = std::move(handler);
    setActiveSession(session);
    detail_login::start(session, session->_impl, permissions, defaultAudience, allowLoginUI);
    return SocialNetworkKit::dialogURL().has_value() && !SocialNetworkKit::defaultAppID().empty();
}

// Opens from a loaded token when there is one, without a page or a request, and otherwise starts a
// login for the session's permissions. On a session that is already open it only replaces the
// handler.
void SocialNetworkSession::openWithHandler(StateHandler handler) {
    bool fromStore = false;
    std::vector<std::string> wanted;
    {
        std::lock_guard lock(_impl->mutex);
        _impl->handler = std::move(handler);
        if (_impl->state == SocialNetworkSessionState::CreatedTokenLoaded && !_impl->token.empty()) {
            _impl->state = SocialNetworkSessionState::Open;
            fromStore = true;
        }
        wanted = _impl->permissions;
    }
    auto self = shared_from_this();
    if (fromStore) {
        auto impl = _impl;
        // Told in a later turn, so that the handler does not run inside this call.
        core::RunLoop::main().async(
            [self, impl] { SessionFlow::notify(self, impl->handler, self->state(), std::nullopt); });
        return;
    }
    if (!isOpen()) detail_login::start(self, _impl, wanted, defaultAudience(), true);
}

void SocialNetworkSession::requestNewReadPermissions(const std::vector<std::string>& permissions,
                                                     PermissionsHandler handler) {
    requestNewPublishPermissions(permissions, SocialNetworkAudienceNone, std::move(handler));
}

// Asks for the old permissions together with the new ones: a session with email that wants
// publish_actions sends the scope "email,publish_actions". finish() checks the granted list
// against this whole set, so an old permission that was taken back is reported as not granted too.
void SocialNetworkSession::requestNewPublishPermissions(const std::vector<std::string>& permissions,
                                                        int defaultAudience, PermissionsHandler handler) {
    std::vector<std::string> all;
    {
        std::lock_guard lock(_impl->mutex);
        _impl->permissionsHandler = std::move(handler);
        all = unionOf(_impl->permissions, permissions);
    }
    detail_login::start(shared_from_this(), _impl, all, defaultAudience, true);
}

// Logs out here and in the secret store, so storedSession() finds nothing afterwards. Clearing
// pending makes a callback of an unfinished login be refused. The permissions are kept, and a
// later openWithHandler() asks for them again.
void SocialNetworkSession::closeAndClearTokenInformation() {
    StateHandler handler;
    {
        std::lock_guard lock(_impl->mutex);
        _impl->token.clear();
        _impl->expires = 0;
        _impl->pending = false;
        _impl->state = SocialNetworkSessionState::Closed;
        handler = _impl->handler;
    }
    core::SecretStore::shared().remove(SocialNetworkKit::kSessionSecretKey);
    auto self = shared_from_this();
    core::RunLoop::main().async([self, handler] {
        SessionFlow::notify(self, handler, SocialNetworkSessionState::Closed, std::nullopt);
    });
}

// Takes the login's answer, from the web-view screen or from the browser. False means the URL is
// not this login's: another scheme, no login waiting, or a state that is missing or different.
// True means it was accepted, even when it holds an error or no code, and the outcome follows
// through the handlers.
bool SocialNetworkSession::handleOpenURL(const std::string& url) {
    if (!internal::hasURLScheme(url, SocialNetworkKit::urlScheme())) return false;
    const SocialParameters parameters = callbackParameters(url);
    std::string verifier;
    {
        std::lock_guard lock(_impl->mutex);
        const auto state = parameter(parameters, "state");
        // Only the answer to the login this session started, once: a callback that another
        // program made up (or an old one) is refused.
        if (!_impl->pending || !state || !internal::sameSecret(*state, _impl->pendingState)) {
            core::logWarning("Social", "a login callback that this login did not ask for was refused");
            return false;
        }
        // Used up before anything else happens, so a repeat of the same callback no longer
        // matches. Pending stays true until finish().
        _impl->pendingState.clear();
        // Copied while the lock is held, because finish() clears the stored one.
        verifier = _impl->verifier;
    }
    auto self = shared_from_this();
    if (auto error = parameter(parameters, "error")) {
        // "access_denied" is the standard OAuth code for a user who said no. It is reported as a
        // cancellation without a user message, while other codes are failures that the user is
        // told about.
        const bool cancelled = *error == "access_denied";
        auto failure = cancelled ? SocialNetworkErrors::make(SocialNetworkErrorLoginCancelled,
                                                             SocialNetworkErrorCategory::UserCancelled,
                                                             "The user cancelled the login.")
                                 : SocialNetworkErrors::make(SocialNetworkErrorLoginFailed,
                                                             SocialNetworkErrorCategory::Other,
                                                             "The network refused the login.",
                                                             "The login failed. Please try again.");
        auto impl = _impl;
        core::RunLoop::main().async([self, impl, failure] { detail_login::finish(self, impl, failure); });
        return true;
    }
    const auto code = parameter(parameters, "code");
    // An empty code is treated like a missing one, and the login ends here without a request that
    // could not succeed.
    if (!code || code->empty()) {
        auto impl = _impl;
        core::RunLoop::main().async([self, impl] {
            detail_login::finish(self, impl,
                                 SocialNetworkErrors::make(SocialNetworkErrorLoginFailed,
                                                           SocialNetworkErrorCategory::Other,
                                                           "The login's answer held no code."));
        });
        return true;
    }
    detail_login::exchange(self, _impl, *code, verifier);
    return true;
}

} // namespace sdk
