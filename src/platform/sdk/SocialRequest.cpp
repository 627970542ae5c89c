/*
 * Builds, signs and sends HTTP requests to the web APIs of social networks. A request collects its
 * parameters, parts and account first; performRequestWithHandler then moves to a worker queue,
 * where preparedURLRequest turns this state into a complete HTTP request just before it is sent.
 * URL and body are settled before the authorization header is made, because the OAuth 1.0a
 * signature covers the URL's query and the form fields. The OAuth1 functions are pure text steps
 * that build on each other: encoding, base string, signature, header. redactedURL keeps
 * credentials out of the failure log line.
 */
#include "sdk/SocialRequest.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/Crypto.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"
#include "sdk/AccountStore.h"
#include "sdk/internal/SdkCrypto.h"
#include "sdk/internal/UrlText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sdk {

namespace {

constexpr double kTimeoutSeconds = 60.0;

// The return after the switch serves a value outside the enumeration, which is then sent as GET.
std::string methodName(SocialRequestMethod method) {
    switch (method) {
    case SocialRequestMethod::GET:
        return "GET";
    case SocialRequestMethod::POST:
        return "POST";
    case SocialRequestMethod::DELETE:
        return "DELETE";
    }
    return "GET";
}

// Keeps the order of the parameters and any duplicates. A blank becomes %20, never "+", the same
// form the signature uses. Even an empty name and value add "=", so a non-empty result is a sure
// sign that a separator is due. No parameters give an empty string, which preparedURLRequest tests
// for.
std::string formEncode(const SocialParameters& parameters) {
    std::string out;
    for (const auto& [name, value] : parameters) {
        if (!out.empty()) out += '&';
        out += OAuth1::percentEncode(name) + "=" + OAuth1::percentEncode(value);
    }
    return out;
}

// Names of URL parameters whose values are credentials.
bool isSecretParameter(std::string_view name) {
    // redactedURL hides only the values of these names, so a new parameter that carries a
    // credential has to be added here.
    static const char* names[] = {"access_token",  "oauth_token",   "oauth_signature",
                                  "code",          "code_verifier", "client_secret",
                                  "refresh_token", "token",         "state"};
    for (const char* n : names) {
        if (name == n) return true;
    }
    return false;
}

} // namespace

// ---- OAuth 1.0a ----

std::string OAuth1::percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // The bytes are read as unsigned so that those from 0x80 up give valid table indexes and a
    // valid argument for isalnum. Byte 0xE9 gives 14 and 9, so "%E9". UTF-8 text is encoded byte
    // by byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string OAuth1::percentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Two more characters must follow the percent sign. An incomplete or non-hex escape is not
        // an error: "100%" and "%zz" come out unchanged.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = internal::hexDigitValue(text[i + 1]);
            const int lo = internal::hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%41" gives 4 * 16 + 1 = 65, the letter A. The continue skips the test for "+"
                // below, so an encoded "%2B" stays a plus sign even when plusIsBlank is set.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsBlank && c == '+') ? ' ' : c;
    }
    return out;
}

// Splits before decoding, so an encoded "&" or "=" stays inside its name or value. Only the first
// "=" separates: "a=b=c" gives the value "b=c". Empty pairs are dropped and a name without "="
// gets an empty value, so "a=1&&b" gives a with "1" and b with "". Order and duplicates are kept.
SocialParameters OAuth1::parseQuery(std::string_view query, bool plusIsBlank) {
    SocialParameters out;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(percentDecode(pair, plusIsBlank), std::string());
            else
                out.emplace_back(percentDecode(pair.substr(0, eq), plusIsBlank),
                                 percentDecode(pair.substr(eq + 1), plusIsBlank));
        }
        start = end + 1;
    }
    return out;
}

// Client and server must reach the same text here or the signatures differ. Under https the
// authority "Host:443" becomes "host", while "Host:8443" keeps its port. The path keeps its case,
// and a missing one becomes "/". Text without "://" is returned with only query and fragment cut
// off.
std::string OAuth1::baseStringURI(const std::string& url) {
    std::string rest = url.substr(0, url.find_first_of("?#"));
    const size_t schemeEnd = rest.find("://");
    if (schemeEnd == std::string::npos) return rest;
    const std::string scheme = internal::asciiLower(rest.substr(0, schemeEnd));
    rest = rest.substr(schemeEnd + 3);
    const size_t slash = rest.find('/');
    std::string authority = internal::asciiLower(slash == std::string::npos ? rest : rest.substr(0, slash));
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    // User information before the last "@" is not part of the signed address.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    const size_t colon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    // A colon inside the brackets of an IPv6 host is part of the address; only one after the
    // closing bracket starts a port.
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        const std::string port = authority.substr(colon + 1);
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
            authority = authority.substr(0, colon);
    }
    return scheme + "://" + authority + path;
}

std::string OAuth1::signatureBaseString(const std::string& method, const std::string& url,
                                        const SocialParameters& parameters) {
    // Holds names and values already encoded, because the sort order must be that of the encoded
    // text.
    std::vector<std::pair<std::string, std::string>> encoded;
    const size_t q = url.find('?');
    if (q != std::string::npos) {
        const size_t hash = url.find('#', q);
        const std::string query =
            url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
        // Decoding and encoding again gives each query parameter one spelling, whatever escapes
        // the URL used: "+" and "%20" both end up as "%20".
        for (const auto& [name, value] : parseQuery(query))
            encoded.emplace_back(percentEncode(name), percentEncode(value));
    }
    for (const auto& [name, value] : parameters)
        encoded.emplace_back(percentEncode(name), percentEncode(value));
    // Sorting pairs, not joined "name=value" strings, matters: "-" sorts before "=", so joined
    // strings would put "a-b=1" ahead of "a=1", while the pairs put "a" first.
    std::sort(encoded.begin(), encoded.end());
    std::string normalized;
    for (const auto& [name, value] : encoded) {
        if (!normalized.empty()) normalized += '&';
        normalized += name + "=" + value;
    }
    std::string upper = method;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The normalized parameters are encoded a second time as a whole. "a=1&b=2" becomes
    // "a%3D1%26b%3D2", and a blank in a value, already "%20", becomes "%2520".
    return upper + "&" + percentEncode(baseStringURI(url)) + "&" + percentEncode(normalized);
}

std::string OAuth1::hmacSha1Signature(const std::string& baseString, const std::string& consumerSecret,
                                      const std::string& tokenSecret) {
    // The "&" stays in the key even when there is no token secret, as in a request signed for the
    // application alone.
    const std::string key = percentEncode(consumerSecret) + "&" + percentEncode(tokenSecret);
    return core::base64Encode(internal::hmacSha1(key, baseString));
}

std::string OAuth1::authorizationHeader(const std::string& method, const std::string& url,
                                        const SocialParameters& formParameters,
                                        const Credentials& credentials, const std::string& nonce,
                                        const std::string& timestamp, const std::string& realm) {
    SocialParameters protocol = {{"oauth_consumer_key", credentials.consumerKey},
                                 {"oauth_nonce", nonce},
                                 {"oauth_signature_method", "HMAC-SHA1"},
                                 {"oauth_timestamp", timestamp}};
    // Without an account token the parameter is left out altogether, from the signature as well as
    // from the header.
    if (!credentials.token.empty()) protocol.emplace_back("oauth_token", credentials.token);
    // The form parameters are signed but not written to the header, so they go into a copy and
    // protocol keeps only what the header shows.
    SocialParameters all = protocol;
    all.insert(all.end(), formParameters.begin(), formParameters.end());
    const std::string signature = hmacSha1Signature(signatureBaseString(method, url, all),
                                                    credentials.consumerSecret, credentials.tokenSecret);
    // Added after signing, since the signature cannot cover itself. The realm below is not signed
    // either.
    protocol.emplace_back("oauth_signature", signature);
    std::string header = "OAuth ";
    if (!realm.empty()) header += "realm=\"" + realm + "\", ";
    for (size_t i = 0; i < protocol.size(); ++i) {
        if (i > 0) header += ", ";
        // The values are encoded here too; a Base64 signature can contain "+", "/" and "=".
        header += percentEncode(protocol[i].first) + "=\"" + percentEncode(protocol[i].second) + "\"";
    }
    return header;
}

// ---- the request ----

std::optional<std::string> microblogAPIURL(SocialServiceType service) {
    // Every service other than Sina Weibo takes the Twitter address.
    const char* key =
        service == SocialServiceType::SinaWeibo ? kSinaWeiboAPIURLConfigKey : kTwitterAPIURLConfigKey;
    auto url =
        net::configuredSecureURL(key, service == SocialServiceType::SinaWeibo ? "Sharing on Sina Weibo is off"
                                                                              : "Sharing on Twitter is off");
    if (!url) return std::nullopt;
    // Lets a caller append a path that starts with "/" without doubling the slash. The test for
    // empty must come first, as back() on an empty string is undefined.
    while (!url->empty() && url->back() == '/')
        url->pop_back();
    return url;
}

std::shared_ptr<SocialRequest> SocialRequest::create(SocialServiceType service, SocialRequestMethod method,
                                                     std::string url, SocialParameters parameters) {
    // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr is
    // required, because performRequestWithHandler calls shared_from_this.
    return std::shared_ptr<SocialRequest>(
        new SocialRequest(service, method, std::move(url), std::move(parameters)));
}

SocialRequest::SocialRequest(SocialServiceType service, SocialRequestMethod method, std::string url,
                             SocialParameters parameters)
    : _service(service)
    , _method(method)
    , _url(std::move(url))
    , _parameters(std::move(parameters)) {}

void SocialRequest::addMultipartData(std::vector<uint8_t> data, std::string name, std::string type,
                                     std::string filename) {
    // The first part added switches a POST from a form body to multipart; parts are sent in the
    // order they were added.
    _parts.push_back({std::move(data), std::move(name), std::move(type), std::move(filename)});
}

void SocialRequest::setNonceAndTimestampForTesting(std::string nonce, std::string timestamp) {
    _fixedNonce = std::move(nonce);
    _fixedTimestamp = std::move(timestamp);
}

net::Request SocialRequest::preparedURLRequest() const {
    net::Request request;
    request.method = methodName(_method);
    request.timeoutInterval = kTimeoutSeconds;
    request.redirects = net::Redirects::SameOrigin;
    request.url = _url;
    // Stays empty unless the body is form-encoded. Query parameters are signed from the URL, so
    // listing them here too would count them twice, and multipart fields are not part of an OAuth
    // 1.0a signature.
    SocialParameters signedForm;
    if (_method != SocialRequestMethod::POST) {
        const std::string query = formEncode(_parameters);
        // A URL that already has a query is extended with "&". Without parameters the URL stays as
        // it was, with no dangling "?".
        if (!query.empty()) request.url += (_url.find('?') == std::string::npos ? "?" : "&") + query;
    } else if (_parts.empty()) {
        request.body = formEncode(_parameters);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        signedForm = _parameters;
    } else {
        // Random, so that the delimiter is very unlikely to occur in the data.
        const std::string boundary = "rizare-" + internal::randomToken(12);
        std::string body;
        for (const auto& [name, value] : _parameters) {
            body += "--" + boundary + "\r\n";
            body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
            body += value + "\r\n";
        }
        for (const auto& part : _parts) {
            body += "--" + boundary + "\r\n";
            body += "Content-Disposition: form-data; name=\"" + part.name + "\"";
            if (!part.filename.empty()) body += "; filename=\"" + part.filename + "\"";
            body += "\r\n";
            if (!part.type.empty()) body += "Content-Type: " + part.type + "\r\n";
            body += "\r\n";
            // Appended with an explicit length, so binary data with zero bytes is kept whole. The
            // line break after it belongs to the next delimiter, not to the data.
            body.append(reinterpret_cast<const char*>(part.data.data()), part.data.size());
            body += "\r\n";
        }
        // The two dashes after the boundary mark the end of the body.
        body += "--" + boundary + "--\r\n";
        request.body = std::move(body);
        request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    }

    // Without an account the credential is empty: a Twitter request is then signed with the
    // application's key alone, and the other services get no Authorization header.
    const AccountCredential credential = _account ? _account->credential() : AccountCredential{};
    if (_service == SocialServiceType::Twitter) {
        const core::Config& config = core::Config::shared();
        OAuth1::Credentials credentials{config.string(kTwitterConsumerKeyConfigKey),
                                        config.string(kTwitterConsumerSecretConfigKey), credential.oauthToken,
                                        credential.oauthTokenSecret};
        // Nonce and timestamp are replaced independently; fixing just one leaves the other fresh.
        const std::string nonce = _fixedNonce.empty() ? internal::randomToken(24) : _fixedNonce;
        const std::string timestamp =
            _fixedTimestamp.empty()
                ? std::to_string(static_cast<long long>(std::floor(core::clock().timeIntervalSince1970())))
                : _fixedTimestamp;
        // Must follow the building of URL and body. Changing the URL, the method or a form field
        // after this point makes the signature invalid.
        request.setHeader("Authorization",
                          OAuth1::authorizationHeader(request.method, request.url, signedForm, credentials,
                                                      nonce, timestamp));
    } else if (_account && !credential.oauthToken.empty()) {
        request.setHeader("Authorization", "Bearer " + credential.oauthToken);
    }
    return request;
}

// The captured self keeps the request alive until the work is done, even if the caller drops it.
// The request is read on the worker queue, so it must not be changed after this call. The handler
// may be empty: the request is still sent, but its result is dropped and a failure is not logged.
void SocialRequest::performRequestWithHandler(Handler handler) {
    auto self = shared_from_this();
    core::DispatchQueue::global()->async([self, handler = std::move(handler)] {
        const net::Request request = self->preparedURLRequest();
        if (!net::isSecureOrLocal(request.url)) {
            core::logWarning("Social", "a request to an address without https was not sent");
            if (handler) {
                const net::Error refused = net::makeError(net::kErrorRequiresSecureConnection);
                handler(std::string(), std::nullopt,
                        core::Error{refused.domain, refused.code, refused.description, {}});
            }
            return;
        }
        const net::Result result = net::sendSynchronousRequest(request);
        if (!handler) return;
        // Any response counts as delivered, whatever its status. A 401 or 500 reaches the handler
        // with no error, so callers must check statusCode themselves.
        if (result.response) {
            SocialResponse response{result.response->statusCode, result.response->headers};
            handler(result.response->body, response, std::nullopt);
            return;
        }
        // A result with neither response nor error still reports a failure, so the handler gets
        // either a response or an error.
        const net::Error failure = result.error.value_or(net::makeError(net::kErrorUnknown));
        core::logWarning("Social", "request to %@ failed: %@", redactedURL(request.url), failure.description);
        handler(std::string(), std::nullopt,
                core::Error{failure.domain, failure.code, failure.description, {}});
    });
}

// Walks through the text once and works on any log text, not only on a bare URL. In
// "?code=abc&x=1" the name "code" starts after "?", so "abc" is replaced and "&x=1" is copied as
// it is.
std::string redactedURL(const std::string& text) {
    // A name counts only from its beginning. In "mycode=1" the "c" follows a letter, so the "code"
    // inside is not taken for a parameter.
    auto startsParameter = [&](size_t i) {
        if (i == 0) return true;
        const char before = text[i - 1];
        return before == '?' || before == '&' || before == '#' || before == ' ' || before == ',' ||
               before == '"' || before == '\'' || before == '(' || before == '\n';
    };
    auto endsValue = [](char c) {
        return c == '&' || c == '#' || c == ' ' || c == '"' || c == '\'' || c == ',' || c == ')' || c == '\n';
    };
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (startsParameter(i)) {
            size_t eq = i;
            while (eq < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[eq])) || text[eq] == '_'))
                ++eq;
            if (eq > i && eq < text.size() && text[eq] == '=' &&
                isSecretParameter(std::string_view(text).substr(i, eq - i))) {
                out.append(text, i, eq - i + 1);
                out += "<redacted>";
                i = eq + 1;
                while (i < text.size() && !endsValue(text[i]))
                    ++i;
                // The character that ended the value is not consumed; the next round copies it,
                // and as "&" it also lets the following parameter be recognised.
                continue;
            }
        }
        // Copies one character when nothing matched, so the loop always moves on.
        out += text[i++];
    }
    return out;
}

} // namespace sdk
