/*
 * Imitates the posting endpoints of Twitter or Sina Weibo, as chosen at construction, and records
 * what clients send. Routed requests go to handle, which parses a form body, lets authorise check
 * the credentials, and then counts a GET as a credential check or stores a POST as an update. For
 * Twitter the OAuth 1.0a signature is computed again and compared; Weibo needs just a known bearer
 * token. Credentials, nonces and records share one mutex, and a token must be added before a
 * request with it can pass.
 */
#include "fakes/social/FakeMicroblog.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>

namespace fakesocial {

namespace {

// Packs three bytes into 24 bits and writes them as four characters of six bits. A short last
// group is padded with "=": the two bytes of "Ma" give "TWE=".
std::string base64(const unsigned char* data, size_t size) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        unsigned v = data[i] << 16;
        if (i + 1 < size) v |= data[i + 1] << 8;
        if (i + 2 < size) v |= data[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < size ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[v & 63] : '=';
    }
    return out;
}

// The parameters of an "OAuth k="v", ..." header, decoded.
Pairs oauthHeader(const std::string& header) {
    // Stays empty for another scheme. A malformed parameter ends the reading, and those read
    // before it are returned.
    Pairs out;
    if (header.rfind("OAuth ", 0) != 0) return out;
    size_t pos = 6;
    while (pos < header.size()) {
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == ','))
            ++pos;
        const size_t eq = header.find('=', pos);
        if (eq == std::string::npos) break;
        const std::string name = header.substr(pos, eq - pos);
        if (eq + 1 >= header.size() || header[eq + 1] != '"') break;
        const size_t end = header.find('"', eq + 2);
        if (end == std::string::npos) break;
        out.emplace_back(percentDecode(name, false),
                         percentDecode(header.substr(eq + 2, end - eq - 2), false));
        pos = end + 1;
    }
    return out;
}

// The client gets the same body whatever the reason; handle keeps the reason for the test in the
// list of refusals.
fakehttp::Reply refuse(const std::string&) {
    return fakehttp::Reply::json(401, R"({"errors":[{"code":32,"message":"Could not authenticate you."}]})");
}

} // namespace

std::string FakeMicroblog::signature(const std::string& method, const std::string& baseURI,
                                     const Pairs& parameters, const std::string& consumerSecret,
                                     const std::string& tokenSecret, std::string* baseString) {
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [name, value] : parameters)
        encoded.emplace_back(percentEncode(name), percentEncode(value));
    // Sorting comes after encoding because OAuth defines the order on the encoded text. Pairs
    // compare by name and then by value, which also settles the order of repeated names.
    std::sort(encoded.begin(), encoded.end());
    std::string normalized;
    for (const auto& [name, value] : encoded)
        normalized += (normalized.empty() ? "" : "&") + name + "=" + value;
    // Names and values are encoded a second time here as part of the joined string, as OAuth 1.0a
    // signing requires.
    const std::string base = method + "&" + percentEncode(baseURI) + "&" + percentEncode(normalized);
    if (baseString) *baseString = base;
    // The "&" stays even when a secret is empty: "cs" with no token secret gives the key "cs&".
    const std::string key = percentEncode(consumerSecret) + "&" + percentEncode(tokenSecret);
    // The buffer fits any OpenSSL digest. SHA-1 sets length to 20, which makes a signature of 28
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(base.data()), base.size(), digest, &length);
    return base64(digest, length);
}

FakeMicroblog::FakeMicroblog(Kind kind, std::string consumerKey, std::string consumerSecret)
    : _kind(kind)
    , _consumerKey(std::move(consumerKey))
    , _consumerSecret(std::move(consumerSecret)) {
    auto handler = [this](const fakehttp::RecordedRequest& r) { return handle(r); };
    // Only the paths of the chosen service are routed, and they all share one handler that tells
    // them apart by method and content type.
    if (_kind == Kind::Twitter) {
        _server.route("POST", "/1.1/statuses/update.json", handler);
        _server.route("POST", "/1.1/statuses/update_with_media.json", handler);
        _server.route("GET", "/1.1/account/verify_credentials.json", handler);
    } else {
        _server.route("POST", "/2/statuses/update.json", handler);
        _server.route("POST", "/2/statuses/upload.json", handler);
        _server.route("GET", "/2/account/get_uid.json", handler);
    }
}

// Adding a token again replaces its secret.
void FakeMicroblog::addCredential(const std::string& token, const std::string& tokenSecret) {
    std::lock_guard lock(_mutex);
    _credentials[token] = tokenSecret;
}

// Nonces seen so far stay recorded, so a client cannot reuse one after its token has been added
// again.
void FakeMicroblog::revokeCredentials() {
    std::lock_guard lock(_mutex);
    _credentials.clear();
}

// Applies once, to the next update that passes authorisation and parsing. Credential checks and
// refused requests leave it pending.
void FakeMicroblog::answerNextUpdateWith(int status) {
    std::lock_guard lock(_mutex);
    _nextStatus = status;
}

// The caller must hold _mutex, since this reads the credentials and changes _nonces and _lastBase.
// On failure reason is set; token can be relied on only after success.
bool FakeMicroblog::authorise(const fakehttp::RecordedRequest& request, const Pairs& form, std::string& token,
                              std::string& reason) {
    const std::string* header = request.header("Authorization");
    if (!header) {
        reason = "no Authorization header";
        return false;
    }
    if (_kind == Kind::SinaWeibo) {
        // 7 is the length of "Bearer " with its blank.
        if (header->rfind("Bearer ", 0) != 0 || !_credentials.count(header->substr(7))) {
            reason = "unknown bearer token";
            return false;
        }
        token = header->substr(7);
        return true;
    }
    const Pairs protocol = oauthHeader(*header);
    // An absent parameter reads as empty, so a missing nonce is refused just like an empty one.
    auto value = [&](const char* name) {
        const std::string* v = find(protocol, name);
        return v ? *v : std::string();
    };
    if (value("oauth_consumer_key") != _consumerKey) {
        reason = "wrong consumer key";
        return false;
    }
    if (value("oauth_signature_method") != "HMAC-SHA1" || value("oauth_nonce").empty() ||
        value("oauth_timestamp").find_first_not_of("0123456789") != std::string::npos) {
        reason = "bad protocol parameters";
        return false;
    }
    // The nonce is used up before token and signature are checked, so a retry needs a new one even
    // if the first attempt failed.
    if (!_nonces.insert(value("oauth_nonce")).second) {
        reason = "nonce used before";
        return false;
    }
    token = value("oauth_token");
    auto credential = _credentials.find(token);
    if (credential == _credentials.end()) {
        reason = "unknown token";
        return false;
    }
    Pairs all;
    for (const auto& [name, v] : protocol) {
        // The signature cannot cover itself, and OAuth excludes realm; the remaining header
        // parameters are signed along with query and form.
        if (name != "oauth_signature" && name != "realm") all.emplace_back(name, v);
    }
    for (const auto& pair : parseForm(request.query))
        all.push_back(pair);
    for (const auto& pair : form)
        all.push_back(pair);
    const std::string host = request.header("Host") ? *request.header("Host") : std::string();
    // The Host header goes in as received, including a port if the client sent one, so the client
    // must sign the same host text. _lastBase is filled even when the comparison fails, which lets
    // a test compare base strings.
    const std::string expected = signature(request.method, "http://" + host + request.path, all,
                                           _consumerSecret, credential->second, &_lastBase);
    if (expected != value("oauth_signature")) {
        reason = "signature does not match";
        return false;
    }
    return true;
}

fakehttp::Reply FakeMicroblog::handle(const fakehttp::RecordedRequest& request) {
    const std::string* type = request.header("Content-Type");
    const bool multipart = type && type->rfind("multipart/form-data", 0) == 0;
    // Only form bodies take part in the signature.
    const Pairs form = multipart || request.method != "POST" ? Pairs{} : parseForm(request.body);
    // Held until the reply is built, so checking, recording and taking the pending status happen
    // as one step.
    std::lock_guard lock(_mutex);
    std::string token, reason;
    if (!authorise(request, form, token, reason)) {
        _refusals.push_back(request.path + ": " + reason);
        return refuse(reason);
    }
    if (request.method == "GET") {
        ++_checks;
        return fakehttp::Reply::json(200, R"({"id":100001,"screen_name":"ann"})");
    }
    StatusUpdate update{request.path, form, {}, token};
    if (multipart) {
        auto parts = parseMultipart(*type, request.body);
        // Returns before anything is recorded, and a status set for the next update stays pending.
        if (!parts) return fakehttp::Reply::json(400, R"({"errors":[{"code":44,"message":"bad media"}]})");
        for (auto& part : *parts) {
            // A file name marks a part as media; the others join the fields.
            if (part.fileName)
                update.media.push_back(std::move(part));
            else
                update.fields.emplace_back(part.name, part.data);
        }
    }
    // Stored before the status is chosen, so an update answered with an error is still listed.
    _updates.push_back(std::move(update));
    // Zero means no status is pending. After answerNextUpdateWith(503) one update gets 503 and the
    // following one 200 again.
    const int status = _nextStatus ? _nextStatus : 200;
    _nextStatus = 0;
    return fakehttp::Reply::json(status,
                                 status < 300 ? R"({"id":987654321})" : R"({"errors":[{"code":187}]})");
}

// Returns a copy made under the lock, so later requests do not change what the caller holds.
std::vector<StatusUpdate> FakeMicroblog::updates() const {
    std::lock_guard lock(_mutex);
    return _updates;
}

std::vector<std::string> FakeMicroblog::refusals() const {
    std::lock_guard lock(_mutex);
    return _refusals;
}

size_t FakeMicroblog::credentialChecks() const {
    std::lock_guard lock(_mutex);
    return _checks;
}

// Changes only when a Twitter request gets as far as the signature comparison; earlier refusals
// and bearer requests leave the previous text in place.
std::string FakeMicroblog::lastBaseString() const {
    std::lock_guard lock(_mutex);
    return _lastBase;
}

} // namespace fakesocial
