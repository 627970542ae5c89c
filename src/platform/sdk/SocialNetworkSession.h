#pragma once
#include "core/Error.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sdk {

inline constexpr char kSocialNetworkErrorDomain[] = "sdk.socialnetwork";
// Codes of the kit's own errors (graph errors keep the network's code).
enum SocialNetworkErrorCode : int {
    SocialNetworkErrorLoginFailed = 2,
    SocialNetworkErrorLoginCancelled = 3,
    SocialNetworkErrorRequestFailed = 5,
    SocialNetworkErrorNotConfigured = 6,
    SocialNetworkErrorPermissionDenied = 7,
    SocialNetworkErrorStateMismatch = 8,
    // The network's code for an access token that is no longer valid.
    SocialNetworkErrorInvalidToken = 190,
};
// The user info keys of kit errors.
inline constexpr char kSocialNetworkErrorCategoryKey[] = "category";
inline constexpr char kSocialNetworkErrorUserMessageKey[] = "userMessage";
inline constexpr char kSocialNetworkErrorShouldNotifyUserKey[] = "shouldNotifyUser";

// What a kit error means for the caller.
enum class SocialNetworkErrorCategory : int {
    Invalid = 0, // no kit error
    Retry = 1,   // the network or the server failed; try later
    AuthenticationReopenSession = 2,
    Permissions = 3,
    Server = 4,
    Throttling = 5,
    UserCancelled = 6,
    Other = 7,
};

struct SocialNetworkErrors {
    static SocialNetworkErrorCategory category(const std::optional<core::Error>& error);
    // Whether the user should see userMessage().
    static bool shouldNotifyUser(const std::optional<core::Error>& error);
    static std::string userMessage(const std::optional<core::Error>& error);
    static core::Error make(int code, SocialNetworkErrorCategory category, std::string message,
                            std::string userMessage = {});
};

enum class SocialNetworkSessionState : int {
    Created = 0,
    CreatedTokenLoaded = 1,
    CreatedOpening = 2,
    Open = 3,
    OpenTokenExtended = 4,
    ClosedLoginFailed = 5,
    Closed = 6,
};
bool isOpenState(SocialNetworkSessionState state);

// Who sees published content by default (the kit's numbers).
enum SocialNetworkAudience : int {
    SocialNetworkAudienceNone = 0,
    SocialNetworkAudienceOnlyMe = 10,
    SocialNetworkAudienceFriends = 20,
    SocialNetworkAudienceEveryone = 30,
};

// A login session of the social network: OAuth 2 (authorization code with PKCE and a random,
// checked state) in the kit's web-view login screen or in the system browser, the access
// token kept in the secret store (owner-only) between runs, and the permissions granted. A
// login in the browser ends as cancelled when the application becomes active again, after it
// left for the browser, without the login's callback; a callback after that is refused.
//
// State changes go to the handler given when opening, on the main queue, for the life of
// the session. Main thread.
class SocialNetworkSession : public std::enable_shared_from_this<SocialNetworkSession> {
public:
    using StateHandler =
        std::function<void(const std::shared_ptr<SocialNetworkSession>& session,
                           SocialNetworkSessionState state, const std::optional<core::Error>& error)>;
    using PermissionsHandler = std::function<void(const std::shared_ptr<SocialNetworkSession>& session,
                                                  const std::optional<core::Error>& error)>;

    // The session the kit works with; after the kit was set up it holds the stored token, if
    // any (state CreatedTokenLoaded).
    static std::shared_ptr<SocialNetworkSession> activeSession();
    static void setActiveSession(std::shared_ptr<SocialNetworkSession> session);
    // A new active session opened with the permissions; the login screen is shown when
    // allowed and needed. False when it could not start (no application id, no login screen).
    static bool openActiveSessionWithReadPermissions(const std::vector<std::string>& permissions,
                                                     bool allowLoginUI, StateHandler handler);
    static bool openActiveSessionWithPublishPermissions(const std::vector<std::string>& permissions,
                                                        int defaultAudience, bool allowLoginUI,
                                                        StateHandler handler);
    // A session over the token kept from an earlier run (state CreatedTokenLoaded), none when
    // there is none for the kit's application id or it has expired.
    static std::shared_ptr<SocialNetworkSession> storedSession();
    // Whether a permission only reads (the network's publish and manage permissions do not).
    static bool isReadPermission(const std::string& permission);

    SocialNetworkSessionState state() const;
    bool isOpen() const { return isOpenState(state()); }
    std::vector<std::string> permissions() const;
    // Never log it or show it.
    std::string accessToken() const;
    double expirationDate() const;
    int defaultAudience() const;

    // Opens a session that holds a stored token without any screen (CreatedTokenLoaded); else
    // as openActiveSession... with the login screen.
    void openWithHandler(StateHandler handler);
    // Asks the network for more permissions (a new login with the sum of the permissions).
    void requestNewReadPermissions(const std::vector<std::string>& permissions, PermissionsHandler handler);
    void requestNewPublishPermissions(const std::vector<std::string>& permissions, int defaultAudience,
                                      PermissionsHandler handler);
    // Closes the session and forgets the stored token.
    void closeAndClearTokenInformation();
    // The login's callback URL (the redirect of the system browser). True when it was this
    // session's; a callback whose state differs from the one sent is refused.
    bool handleOpenURL(const std::string& url);

    // The authorization URL of the login in progress (tests act as the browser).
    std::string pendingAuthorizationURL() const;

    struct Impl;
    explicit SocialNetworkSession(std::vector<std::string> permissions);
    ~SocialNetworkSession();

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace sdk
