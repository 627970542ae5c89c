/*
 * Runs the browser half of an authorization: it builds the page address, opens it, and later
 * matches the URL that comes back to the request. authorizeWithScope stores a random state that
 * handleOpenURL compares with the callback's and then clears, so one request accepts one answer.
 * The pending state and its URL are set and cleared together under the mutex, which is released
 * before the browser is opened or the delegate is called. Results reach the delegate, while the
 * success and failure callbacks report just whether the page opened.
 */
#include "sdk/PartnerAuthClient.h"

#include "core/Log.h"
#include "device/Application.h"
#include "net/SecureURL.h"
#include "sdk/SocialRequest.h"
#include "sdk/internal/SdkCrypto.h"
#include "sdk/internal/UrlText.h"

#include <string_view>

namespace sdk {

namespace {

constexpr char kPartnerLog[] = "partner";

// Percent escapes and '+' decoded; none for a bad escape.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must exist: "%41" passes with i = 0 and size 3, while "%4" is rejected
            // before text[i + 2] is read.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = internal::hexDigitValue(text[i + 1]);
            const int lo = internal::hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // For example, "%2F" gives 2 * 16 + 15 = 47, the character '/'.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The callback's parameters; pairs with a bad escape are left out, a later key wins.
core::Dictionary queryParameters(std::string_view query) {
    core::Dictionary out;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        // Splitting at the first '=' keeps later ones in the value, so "code=a=b" yields "a=b". A
        // piece without '=' is skipped, which also covers the empty one in "a=1&&b=2".
        if (eq != std::string_view::npos) {
            auto key = decoded(pair.substr(0, eq));
            auto value = decoded(pair.substr(eq + 1));
            if (key && value && !key->empty()) out[*key] = core::Value(*value);
        }
        start = end + 1;
    }
    return out;
}

} // namespace

std::shared_ptr<PartnerAuthClient>
PartnerAuthClient::create(std::string clientId, std::string responseType,
                          std::weak_ptr<PartnerAuthClientDelegate> delegate, std::string urlSchemeSuffix) {
    // The constructor is private, so make_shared cannot reach it. The shared_ptr is needed because
    // handleOpenURL calls shared_from_this.
    std::shared_ptr<PartnerAuthClient> client(new PartnerAuthClient());
    client->_clientId = std::move(clientId);
    client->_responseType = std::move(responseType);
    client->_delegate = std::move(delegate);
    client->_suffix = std::move(urlSchemeSuffix);
    return client;
}

std::string PartnerAuthClient::urlScheme() const {
    // Lower case here lets handleOpenURL compare schemes without regard to case.
    return internal::asciiLower("mfp" + _clientId + _suffix);
}

bool PartnerAuthClient::isAuthorizationPending() const {
    std::lock_guard lock(_mutex);
    return _pendingState.has_value();
}

std::string PartnerAuthClient::pendingAuthorizationURL() const {
    std::lock_guard lock(_mutex);
    return _pendingState ? _pendingURL : std::string();
}

void PartnerAuthClient::authorizeWithScope(const std::string& scope, std::function<void()> success,
                                           std::function<void(const core::Error&)> failure) {
    // Missing, or not https (nor on this machine): the configuration's log line names the key.
    const std::string page =
        net::configuredSecureURL(kAuthorizationURLConfigKey, "Linking with the fitness diary is off")
            .value_or("");
    if (page.empty()) {
        if (failure)
            failure(core::Error{kPartnerAuthErrorDomain,
                                PartnerAuthErrorNotConfigured,
                                "The partner's authorization page is not configured.",
                                {}});
        return;
    }
    // A fresh state for every authorization: only the answer to this one is taken.
    const std::string state = internal::randomToken(24);
    // A configured page that already has a query is extended with '&' instead of a second '?'. The
    // redirect address is escaped, so its "://" travels as "%3A%2F%2F".
    const std::string url = page + (page.find('?') == std::string::npos ? "?" : "&") +
                            "client_id=" + OAuth1::percentEncode(_clientId) +
                            "&response_type=" + OAuth1::percentEncode(_responseType) +
                            "&scope=" + OAuth1::percentEncode(scope) +
                            "&redirect_uri=" + OAuth1::percentEncode(redirectURI()) + "&state=" + state;
    {
        // Stored before the page opens, so that an answer finds its state in place. A second
        // authorization overwrites the first, whose callback is then refused.
        std::lock_guard lock(_mutex);
        _pendingState = state;
        _pendingURL = url;
    }
    if (!device::Application::shared().openURL(url)) {
        {
            // No page was opened, so no answer is expected and the request stops being pending.
            std::lock_guard lock(_mutex);
            _pendingState.reset();
            _pendingURL.clear();
        }
        if (failure)
            failure(core::Error{kPartnerAuthErrorDomain,
                                PartnerAuthErrorNotOpened,
                                "The partner's authorization page could not be opened.",
                                {}});
        return;
    }
    if (success) success();
}

bool PartnerAuthClient::handleOpenURL(const std::string& url) {
    const std::string scheme = urlScheme();
    if (url.size() < scheme.size() + 3 || internal::asciiLower(url.substr(0, scheme.size())) != scheme ||
        url.compare(scheme.size(), 3, "://") != 0)
        return false;
    const std::string_view rest = std::string_view(url).substr(scheme.size() + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    const std::string host = internal::asciiLower(std::string(rest.substr(0, hostEnd)));
    std::string_view query;
    if (const size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        query = query.substr(0, query.find('#'));
    }
    auto delegate = _delegate.lock();
    // Keeps the client alive until this method returns, even if a delegate call drops the owner's
    // last reference.
    auto self = shared_from_this();

    if (host == "open") {
        if (delegate) delegate->partnerAuthClientDidOpenFromPartnerApplication(*this);
        return true;
    }
    if (host == "revoked") {
        if (delegate) delegate->partnerAuthClientAccessRevoked(*this);
        return true;
    }
    if (host != "authorize") return false;

    core::Dictionary parameters = queryParameters(query);
    {
        std::lock_guard lock(_mutex);
        auto state = parameters.find("state");
        // The order matters: the pending state and the parameter are checked for presence before
        // either is dereferenced.
        const bool expected = _pendingState && state != parameters.end() && state->second.asString() &&
                              internal::sameSecret(*state->second.asString(), *_pendingState);
        // A callback that no authorization of ours asked for (made up by another program, or
        // an old one) is refused.
        if (!expected) {
            core::logWarning(kPartnerLog, "an authorization callback that was not asked for was refused");
            return false;
        }
        // Cleared under the same lock as the comparison, so a repeated callback finds nothing
        // pending. An error answer uses up the request too, and so does one that arrives after the
        // delegate is gone.
        _pendingState.reset();
        _pendingURL.clear();
    }
    // The state has done its work, so the delegate receives the other parameters without it.
    parameters.erase("state");
    // An "error" parameter takes precedence: even if a code came along, the delegate hears of a
    // failure.
    if (auto error = parameters.find("error"); error != parameters.end()) {
        if (delegate)
            delegate->partnerAuthClientDidFailAuthorization(
                *this, core::Error{kPartnerAuthErrorDomain,
                                   PartnerAuthErrorRefused,
                                   "The partner refused the authorization: " + error->second.stringOr(""),
                                   {}});
        return true;
    }
    if (delegate) delegate->partnerAuthClientDidAuthorize(*this, parameters);
    return true;
}

} // namespace sdk
