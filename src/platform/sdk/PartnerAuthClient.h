#pragma once
#include "core/Error.h"
#include "core/Value.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sdk {

class PartnerAuthClient;

inline constexpr char kPartnerAuthErrorDomain[] = "sdk.partner";
enum PartnerAuthErrorCode : int {
    PartnerAuthErrorNotConfigured = 1,
    PartnerAuthErrorNotOpened = 2,
    // The partner answered the authorization with an error ("access_denied": the user said no).
    PartnerAuthErrorRefused = 3,
};

// What the client tells its owner, on the main thread.
class PartnerAuthClientDelegate {
public:
    virtual ~PartnerAuthClientDelegate() = default;
    // The partner's own application opened this application.
    virtual void partnerAuthClientDidOpenFromPartnerApplication(PartnerAuthClient& client) = 0;
    // The partner took back the access it had granted.
    virtual void partnerAuthClientAccessRevoked(PartnerAuthClient& client) = 0;
    // The authorization came back; the callback's parameters (the code under "code").
    virtual void partnerAuthClientDidAuthorize(PartnerAuthClient& client,
                                               const core::Dictionary& parameters) = 0;
    virtual void partnerAuthClientDidFailAuthorization(PartnerAuthClient& client,
                                                       const core::Error& error) = 0;
    virtual void partnerAuthClientDidRefreshAccessToken(PartnerAuthClient& client) = 0;
    // The conversions the client asks its owner for (UTF-8 JSON without options).
    virtual std::string partnerAuthClientJSONFromDictionary(PartnerAuthClient& client,
                                                            const core::Dictionary& dictionary) = 0;
    virtual core::Value partnerAuthClientObjectFromJSON(PartnerAuthClient& client,
                                                        const std::string& json) = 0;
};

// Stand-in for the fitness-diary partner's kit: OAuth 2 in the authorization-code form. The
// client sends the user to the partner's authorization page (configuration key
// kAuthorizationURLConfigKey: https, or http to this machine) in the system's browser, with
// a fresh random state; the partner comes back through the URL scheme
// "mfp<client id><suffix>". The code goes to the caller, whose own service finishes the link,
// so the client keeps no tokens (and so never reports a refreshed token).
//
// URLs of its scheme that it takes:
//   <scheme>://authorize?code=...&state=...   the callback of the pending authorization
//   <scheme>://authorize?error=...&state=...  the partner refused it
//   <scheme>://open                            the partner's application opened this one
//   <scheme>://revoked                         the partner took back its access
// A callback is taken only while an authorization is pending and with the state sent for it,
// once. Main thread.
class PartnerAuthClient : public std::enable_shared_from_this<PartnerAuthClient> {
public:
    static constexpr char kAuthorizationURLConfigKey[] = "partner.authorizationURL";

    static std::shared_ptr<PartnerAuthClient> create(std::string clientId, std::string responseType,
                                                     std::weak_ptr<PartnerAuthClientDelegate> delegate,
                                                     std::string urlSchemeSuffix);

    const std::string& clientId() const { return _clientId; }
    // "mfp" + client id + suffix, in lower case.
    std::string urlScheme() const;
    std::string redirectURI() const { return urlScheme() + "://authorize"; }

    // Opens the authorization page with the scope. `success`: the page was opened; `failure`:
    // it could not be (no page configured, the system did not open it). The authorization's
    // result comes through the delegate.
    void authorizeWithScope(const std::string& scope, std::function<void()> success,
                            std::function<void(const core::Error&)> failure);
    // True when the URL was the partner's and the client took it.
    bool handleOpenURL(const std::string& url);

    bool isAuthorizationPending() const;
    // The page of the pending authorization (tests play the browser); empty without one.
    std::string pendingAuthorizationURL() const;

private:
    PartnerAuthClient() = default;

    std::string _clientId;
    std::string _responseType;
    std::weak_ptr<PartnerAuthClientDelegate> _delegate;
    std::string _suffix;
    mutable std::mutex _mutex;
    std::optional<std::string> _pendingState;
    std::string _pendingURL;
};

} // namespace sdk
