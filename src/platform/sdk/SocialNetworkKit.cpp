/*
 * Holds the social network's application settings and sends requests to its graph. The settings
 * sit in one object behind a mutex, while the addresses are read from the configuration at each
 * use, a missing one making the call fail through its handler. startGraphRequest builds the
 * request on the caller's thread, sends it blocking on a background queue and delivers the outcome
 * on the main run loop. publishInstall follows the same path but calls its handler on the
 * background queue, so that handler must not touch the interface directly.
 */
#include "sdk/SocialNetworkKit.h"

#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"
#include "sdk/SocialNetworkSession.h"
#include "sdk/SocialRequest.h"
#include "sdk/internal/SdkCrypto.h"
#include "ui/Image.h"

#include <mutex>

namespace sdk {

namespace {

// The strings are read and written only with the mutex held, and the getters return copies, so no
// reference outlives the lock.
struct Settings {
    std::mutex mutex;
    std::string appID;
    std::string suffix;
};

Settings& settings() {
    static Settings s;
    return s;
}

// The network's addresses receive the user's password, codes and tokens: https only (or a
// stand-in on this machine).
std::optional<std::string> configuredURL(const char* key) {
    auto url = net::configuredSecureURL(key, "The social network is off");
    if (!url) return std::nullopt;
    // Callers append "/" and a path themselves, so trailing slashes are removed to avoid doubled
    // ones.
    while (!url->empty() && url->back() == '/')
        url->pop_back();
    return url;
}

// Turns a parameter into request text. A string goes out as it is, without JSON quotes, the
// integer 5 as "5", and arrays and dictionaries as JSON; anything else becomes empty text.
std::string textOf(const core::Value& value) {
    if (const std::string* text = value.asString()) return *text;
    if (value.type() == core::Value::Type::Integer) return std::to_string(*value.asInt());
    if (value.type() == core::Value::Type::Bool) return *value.asBool() ? "true" : "false";
    if (value.type() == core::Value::Type::Double) return core::numberText(*value.asDouble());
    if (value.asArray() || value.asDictionary()) return core::Json::serialize(value);
    return {};
}

// The graph's own code is looked at before the HTTP status, so code 190 sent with status 500 still
// asks for the session to be reopened rather than counting as a server failure.
SocialNetworkErrorCategory categoryOfGraphCode(int64_t code, int status) {
    if (code == 190 || code == 102) return SocialNetworkErrorCategory::AuthenticationReopenSession;
    if (code == 10 || (code >= 200 && code <= 299)) return SocialNetworkErrorCategory::Permissions;
    if (code == 4 || code == 17 || code == 341) return SocialNetworkErrorCategory::Throttling;
    if (status >= 500) return SocialNetworkErrorCategory::Server;
    return SocialNetworkErrorCategory::Other;
}

} // namespace

void SocialNetworkKit::setDefaultAppID(const std::string& appID) {
    {
        // The inner block releases the lock before the session calls below. std::mutex cannot be
        // taken twice by one thread, so session code that asked for the application ID would
        // otherwise deadlock.
        std::lock_guard lock(settings().mutex);
        settings().appID = appID;
    }
    // A login kept from an earlier run becomes the active session, ready to be opened.
    if (!SocialNetworkSession::activeSession())
        SocialNetworkSession::setActiveSession(SocialNetworkSession::storedSession());
}

std::string SocialNetworkKit::defaultAppID() {
    std::lock_guard lock(settings().mutex);
    return settings().appID;
}

void SocialNetworkKit::setDefaultURLSchemeSuffix(const std::string& suffix) {
    std::lock_guard lock(settings().mutex);
    settings().suffix = suffix;
}

std::string SocialNetworkKit::defaultURLSchemeSuffix() {
    std::lock_guard lock(settings().mutex);
    return settings().suffix;
}

std::string SocialNetworkKit::urlScheme() {
    std::lock_guard lock(settings().mutex);
    // Reads the fields directly because the lock is already held; calling defaultAppID here would
    // lock it again. ID "123" with suffix "abc" gives "fb123abc", and an empty ID gives an empty
    // scheme whatever the suffix.
    return settings().appID.empty() ? std::string() : "fb" + settings().appID + settings().suffix;
}

std::string SocialNetworkKit::redirectURI() {
    return urlScheme() + "://authorize";
}

std::optional<std::string> SocialNetworkKit::graphURL() {
    return configuredURL(kGraphURLConfigKey);
}

std::optional<std::string> SocialNetworkKit::dialogURL() {
    return configuredURL(kDialogURLConfigKey);
}

bool SocialNetworkKit::logsInInBrowser() {
    return core::Config::shared().boolean(kLoginInBrowserConfigKey, false);
}

void SocialNetworkKit::publishInstall(const std::string& appID, std::function<void(bool published)> handler) {
    const auto graph = graphURL();
    if (!graph || appID.empty()) {
        // Even this early failure is reported from the queue, so the handler runs on the same kind
        // of thread whatever the outcome.
        if (handler) core::DispatchQueue::global()->async([handler] { handler(false); });
        return;
    }
    net::Request request(*graph + "/" + OAuth1::percentEncode(appID) + "/activities");
    request.method = "POST";
    request.timeoutInterval = 60;
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = "event=MOBILE_APP_INSTALL";
    request.redirects = net::Redirects::SameOrigin;
    core::DispatchQueue::global()->async([request, handler] {
        // This call blocks until the answer or the timeout, which is why it runs on a background
        // queue.
        const net::Result result = net::sendSynchronousRequest(request);
        const bool published =
            result.response && result.response->statusCode >= 200 && result.response->statusCode < 300;
        if (!published) core::logWarning("Social", "the install report was not taken");
        if (handler) handler(published);
    });
}

// The session may be null and the handler empty. Session and parameters are read before this
// returns, so later changes to them do not affect the request.
void SocialNetworkKit::startGraphRequest(const std::shared_ptr<SocialNetworkSession>& session,
                                         const std::string& graphPath, const core::Dictionary& parameters,
                                         const std::string& httpMethod, GraphHandler handler) {
    // Every outcome passes through here, including the missing configuration below, so the handler
    // is queued on the main run loop and callers need not deal with two threads.
    auto deliver = [handler](core::Value result, std::optional<core::Error> error) {
        core::RunLoop::main().async([handler, result = std::move(result), error = std::move(error)] {
            if (handler) handler(result, error);
        });
    };
    const auto graph = graphURL();
    if (!graph) {
        deliver({},
                SocialNetworkErrors::make(SocialNetworkErrorNotConfigured, SocialNetworkErrorCategory::Other,
                                          "The social network is not configured."));
        return;
    }
    // Leading slashes are dropped, so "/me/feed" and "me/feed" reach the same address. The path is
    // not percent-encoded here; the caller supplies it ready for use.
    std::string path = graphPath;
    while (!path.empty() && path.front() == '/')
        path.erase(path.begin());
    net::Request request(*graph + "/" + path);
    request.method = httpMethod.empty() ? "GET" : httpMethod;
    request.timeoutInterval = 60;
    // The token goes nowhere but to the graph it was given for.
    request.redirects = net::Redirects::SameOrigin;
    // Without a session or token the request goes out with no Authorization header instead of
    // failing here.
    const std::string token = session ? session->accessToken() : std::string();
    if (!token.empty()) request.setHeader("Authorization", "Bearer " + token);

    bool hasImage = false;
    // A single image among the parameters turns the whole body of a POST into multipart, since a
    // form-encoded body has no part for a file.
    for (const auto& [key, value] : parameters) {
        if (value.object<ui::Image>()) hasImage = true;
    }
    // These methods carry their parameters in the address. The query is added with "?", so the
    // graph path should not bring a query of its own.
    if (request.method == "GET" || request.method == "DELETE") {
        std::string query;
        for (const auto& [key, value] : parameters) {
            if (!query.empty()) query += '&';
            query += OAuth1::percentEncode(key) + "=" + OAuth1::percentEncode(textOf(value));
        }
        if (!query.empty()) request.url += "?" + query;
    } else if (!hasImage) {
        std::string body;
        for (const auto& [key, value] : parameters) {
            if (!body.empty()) body += '&';
            // Encoding both sides keeps a value such as "a&b" whole: it is sent as "a%26b" and
            // does not split into two parameters.
            body += OAuth1::percentEncode(key) + "=" + OAuth1::percentEncode(textOf(value));
        }
        request.body = std::move(body);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    } else {
        // The boundary must not occur inside any part, or the receiver would cut the part there; a
        // random one makes that very unlikely in image bytes.
        const std::string boundary = "rizare-" + internal::randomToken(12);
        std::string body;
        for (const auto& [key, value] : parameters) {
            body += "--" + boundary + "\r\n";
            if (auto image = value.object<ui::Image>()) {
                const auto png = image->pngData();
                body +=
                    "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"" + key + ".png\"\r\n";
                body += "Content-Type: image/png\r\n\r\n";
                // Appended with an explicit length, because PNG data contains zero bytes that
                // would end a C string early.
                body.append(reinterpret_cast<const char*>(png.data()), png.size());
                body += "\r\n";
            } else {
                body +=
                    "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" + textOf(value) + "\r\n";
            }
        }
        // The two extra dashes after the boundary mark the end of the whole body; without them the
        // last part is not closed.
        body += "--" + boundary + "--\r\n";
        request.body = std::move(body);
        request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    }

    core::DispatchQueue::global()->async([request, deliver] {
        const net::Result result = net::sendSynchronousRequest(request);
        // No response means the exchange itself failed, so the error is put in the Retry category.
        // The address is logged in redacted form, as its query may hold parameters.
        if (!result.response) {
            const std::string what = result.error ? result.error->description : std::string("no answer");
            core::logWarning("Social", "graph request %@ failed: %@", redactedURL(request.url), what);
            deliver({}, SocialNetworkErrors::make(
                            SocialNetworkErrorRequestFailed, SocialNetworkErrorCategory::Retry,
                            "The social network could not be reached.",
                            "The connection to the social network failed. Please try again."));
            return;
        }
        const int status = result.response->statusCode;
        // A body that is not JSON becomes an empty value, leaving the HTTP status to decide the
        // outcome.
        const auto json = core::Json::parse(result.response->body).value_or(core::Value());
        const core::Value& error = json["error"];
        // Only a 2xx answer took the request: a redirect that was not followed (to another
        // origin) reached nobody, and a post it answered was not published.
        const bool success = status >= 200 && status < 300;
        // The graph can report an error inside a 200 answer, so an error dictionary counts as a
        // failure whatever the status.
        if (!success || error.asDictionary()) {
            // Without a code in the body the HTTP status stands in: a 503 with an HTML page gives
            // code 503 and the Server category, while code 190 with status 400 keeps 190.
            const int64_t code = error["code"].intOr(status);
            auto failure = SocialNetworkErrors::make(
                static_cast<int>(code), categoryOfGraphCode(code, status),
                error["message"].stringOr("The social network answered with HTTP " + std::to_string(status) +
                                          " and did not take the request."),
                error["error_user_msg"].stringOr(std::string()));
            // Kept separately because the error's code may be the graph's number rather than the
            // HTTP status.
            failure.userInfo["statusCode"] = status;
            deliver({}, failure);
            return;
        }
        // A 2xx answer with an empty or unreadable body arrives here too, so handlers must be
        // ready for an empty value without an error.
        deliver(json, std::nullopt);
    });
}

void SocialNetworkKit::resetForTesting() {
    {
        // Released before the active session is cleared, for the same reason as in
        // setDefaultAppID.
        std::lock_guard lock(settings().mutex);
        settings().appID.clear();
        settings().suffix.clear();
    }
    SocialNetworkSession::setActiveSession(nullptr);
}

} // namespace sdk
