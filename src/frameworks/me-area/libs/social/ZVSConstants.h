#pragma once
// The social library's common frame: community types, its error domain and codes, the
// statuses its handlers report, and the option keys of logins and posts.
#include "core/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ZVSAccount;
class ZVSPost;

// ---- Communities (32-bit integers; every factory answers none for other values) ----
inline constexpr int32_t ZVSSocialCommunityTypeFacebook = 0;
inline constexpr int32_t ZVSSocialCommunityTypeTwitter = 1;
inline constexpr int32_t ZVSSocialCommunityTypeSinaWeibo = 2;

// ---- Errors ----
inline constexpr char ZVSErrorDomain[] = "com.zelvor.social";
enum ZVSErrorCode : int {
    // Access to the system account of the community was denied.
    ZVSErrorCodeNoAccess = 1,
    // No system account of the community exists.
    ZVSErrorCodeNoAccount = 2,
    // The Facebook login options lack an application id, permissions or an audience.
    ZVSErrorCodeInvalidFacebookLoginOptions = 3,
    // A service refused a request or a login without saying why; user info "statusCode"
    // holds the HTTP status when there was one.
    ZVSErrorCodeRequestFailed = 4,
    // The post has no content.
    ZVSErrorCodeEmptyPost = 5,
    // Background posting to Sina Weibo.
    ZVSErrorCodeNotImplemented = -99,
};

// ---- Login ----
enum class ZVSLoginStatus : unsigned {
    LoggedIn = 0, // an account is passed
    Failed = 1,
    Cancelled = 2, // by the user (Facebook only)
};
// Runs once per login outcome, on the thread of the service that answered (see ZVSLogin).
using ZVSLoginCompletionHandler = std::function<void(
    ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account, std::optional<core::Error> error)>;

// ---- Posting ----
enum class ZVSPostBackgroundStatus : int {
    Failed = 1, // with an error
    Published = 2,
    HandedToPostHandler = 3, // nothing was sent
};
enum class ZVSPostStatus : int {
    Cancelled = 1, // by the user
    ComposeEndedOtherwise = 2,
    Sent = 3,
    HandedToPostHandler = 4, // Facebook compose sheet
    NoComposeSheet = 8,
};
using ZVSPostBackgroundCompletionHandler =
    std::function<void(ZVSPostBackgroundStatus status, std::optional<core::Error> error)>;
using ZVSPostCompletionHandler = std::function<void(ZVSPostStatus status, std::optional<core::Error> error)>;
using ZVSPostHandler = std::function<void(std::shared_ptr<ZVSPost> post)>;

// ---- Login options (values equal their names) ----
inline constexpr char ZVSLoginOptionFacebookAppIdKey[] = "ZVSLoginOptionFacebookAppIdKey";
inline constexpr char ZVSLoginOptionFacebookPermissionsKey[] = "ZVSLoginOptionFacebookPermissionsKey";
inline constexpr char ZVSLoginOptionFacebookAudienceKey[] = "ZVSLoginOptionFacebookAudienceKey";
inline constexpr char ZVSLoginOptionFacebookURLSchemeSuffixKey[] = "ZVSLoginOptionFacebookURLSchemeSuffixKey";
inline constexpr char ZVSLoginOptionFacebookAudienceOnlyMe[] = "ZVSLoginOptionFacebookAudienceOnlyMe";
inline constexpr char ZVSLoginOptionFacebookAudienceFriends[] = "ZVSLoginOptionFacebookAudienceFriends";
inline constexpr char ZVSLoginOptionFacebookAudienceEveryone[] = "ZVSLoginOptionFacebookAudienceEveryone";

// ---- Post options (values equal their names) ----
inline constexpr char ZVSPostOptionFacebookAppIdKey[] = "ZVSPostOptionFacebookAppIdKey";
inline constexpr char ZVSPostOptionFacebookPermissionsKey[] = "ZVSPostOptionFacebookPermissionsKey";
inline constexpr char ZVSPostOptionFacebookAudienceKey[] = "ZVSPostOptionFacebookAudienceKey";
inline constexpr char ZVSPostOptionFacebookAudienceOnlyMe[] = "ZVSPostOptionFacebookAudienceOnlyMe";
inline constexpr char ZVSPostOptionFacebookAudienceFriends[] = "ZVSPostOptionFacebookAudienceFriends";
inline constexpr char ZVSPostOptionFacebookAudienceEveryone[] = "ZVSPostOptionFacebookAudienceEveryone";

// An error of the library's domain.
core::Error ZVSMakeError(int code, std::string message = {});
