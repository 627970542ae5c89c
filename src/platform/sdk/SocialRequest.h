#pragma once
#include "core/Error.h"
#include "net/Request.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

class Account;

enum class SocialServiceType : int { Facebook = 0, Twitter = 1, SinaWeibo = 2 };
enum class SocialRequestMethod : int { GET = 0, POST = 1, DELETE = 2 };

using SocialParameters = std::vector<std::pair<std::string, std::string>>;

// The configured web APIs of the microblogs (scheme, host and port, no path).
inline constexpr char kTwitterAPIURLConfigKey[] = "twitter.apiURL";
inline constexpr char kSinaWeiboAPIURLConfigKey[] = "weibo.apiURL";
// The web API of a microblog (Twitter or Sina Weibo) without trailing slashes. Its requests
// carry the account's token, so it must be https (or on this machine): none when it is missing
// or is not, and the microblog is then off (one log line names the key).
std::optional<std::string> microblogAPIURL(SocialServiceType service);

struct SocialResponse {
    int statusCode = 0;
    net::HeaderList headers;
};

// OAuth 1.0a request signing (RFC 5849) with HMAC-SHA1.
struct OAuth1 {
    struct Credentials {
        std::string consumerKey;
        std::string consumerSecret;
        std::string token;
        std::string tokenSecret;
    };

    // RFC 3986 percent-encoding: everything but ALPHA, DIGIT, "-", ".", "_", "~".
    static std::string percentEncode(std::string_view text);
    // Decodes %XX (and "+" as a blank when asked, as in form bodies).
    static std::string percentDecode(std::string_view text, bool plusIsBlank = false);
    // The "a=1&b=2" pairs of a query or form body, decoded.
    static SocialParameters parseQuery(std::string_view query, bool plusIsBlank = true);
    // The base string URI: scheme and host in lower case, default ports left out, no query.
    static std::string baseStringURI(const std::string& url);
    // Method "&" base URI "&" normalized parameters (those of the URL's query, the form body
    // and the protocol parameters, encoded, sorted by name then value, joined), each encoded.
    static std::string signatureBaseString(const std::string& method, const std::string& url,
                                           const SocialParameters& parameters);
    // Base64 of HMAC-SHA1 with the key "consumerSecret&tokenSecret" (both encoded).
    static std::string hmacSha1Signature(const std::string& baseString, const std::string& consumerSecret,
                                         const std::string& tokenSecret);
    // The "Authorization: OAuth ..." value for a request. `formParameters` are those of an
    // application/x-www-form-urlencoded body (none for other bodies); the URL's query is read
    // from the URL. A realm is left out when empty.
    static std::string authorizationHeader(const std::string& method, const std::string& url,
                                           const SocialParameters& formParameters,
                                           const Credentials& credentials, const std::string& nonce,
                                           const std::string& timestamp, const std::string& realm = {});
};

// Stand-in for the system's social request service: a request to a community's web API with
// parameters and optional multipart parts, authorised for a system account and performed on a
// worker queue. Twitter requests are signed with OAuth 1.0a HMAC-SHA1 (the application's key
// and secret from the configuration, "twitter.consumerKey" and "twitter.consumerSecret", and
// the account's token and token secret); Sina Weibo and Facebook requests with an account
// carry its token as a bearer token; Facebook requests without an account go as they are.
// GET and DELETE send the parameters in the query; POST sends them as a form body, or with
// multipart parts as multipart/form-data parts before the data.
class SocialRequest : public std::enable_shared_from_this<SocialRequest> {
public:
    static constexpr char kTwitterConsumerKeyConfigKey[] = "twitter.consumerKey";
    static constexpr char kTwitterConsumerSecretConfigKey[] = "twitter.consumerSecret";
    using Handler = std::function<void(std::string body, std::optional<SocialResponse> response,
                                       std::optional<core::Error> error)>;

    static std::shared_ptr<SocialRequest> create(SocialServiceType service, SocialRequestMethod method,
                                                 std::string url, SocialParameters parameters = {});

    SocialServiceType serviceType() const { return _service; }
    SocialRequestMethod requestMethod() const { return _method; }
    const std::string& url() const { return _url; }
    const SocialParameters& parameters() const { return _parameters; }
    const std::shared_ptr<Account>& account() const { return _account; }
    void setAccount(std::shared_ptr<Account> account) { _account = std::move(account); }
    void addMultipartData(std::vector<uint8_t> data, std::string name, std::string type,
                          std::string filename);

    // The HTTP request as it will be sent, signed (with a fresh nonce and the clock's time).
    net::Request preparedURLRequest() const;
    // Sends it on a worker queue; the handler runs there with the body and the response, or
    // with a transport error. A request to an address that is neither https nor on this
    // machine is not sent (it would carry the account's credentials in clear): it fails with
    // net::kErrorRequiresSecureConnection. Redirects are followed only within the same origin.
    void performRequestWithHandler(Handler handler);

    // The signing inputs of the last preparedURLRequest() are fresh each time; tests fix them.
    void setNonceAndTimestampForTesting(std::string nonce, std::string timestamp);

private:
    SocialRequest(SocialServiceType service, SocialRequestMethod method, std::string url,
                  SocialParameters parameters);

    struct Part {
        std::vector<uint8_t> data;
        std::string name;
        std::string type;
        std::string filename;
    };

    SocialServiceType _service;
    SocialRequestMethod _method;
    std::string _url;
    SocialParameters _parameters;
    std::shared_ptr<Account> _account;
    std::vector<Part> _parts;
    std::string _fixedNonce;
    std::string _fixedTimestamp;
};

// The URL with the values of token parameters ("access_token", "oauth_token", "code", ...)
// replaced by "<redacted>", for log lines.
std::string redactedURL(const std::string& url);

} // namespace sdk
