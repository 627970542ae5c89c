/*
 * Plays both sides of an OAuth 2 consent step: a page that records and checks the authorization
 * request, and the browser that picks a link on it. authorize answers HTML with an "Allow" and a
 * "Deny" link; approve fetches that page with curl, finds the link by its label and returns the
 * address without visiting it. The markup written by the one and searched by the other must stay
 * in step. The code and the recorded requests are guarded by one mutex.
 */
#include "fakes/partner/FakePartner.h"

#include <curl/curl.h>

#include <cctype>

#include <map>

namespace fakepartner {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" becomes a blank, and a "%" without two hex digits after it is kept.
std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits before decoding, so an escaped "&" stays inside its value: "a=1%262&b" gives a = "1&2".
// The bare "b" is dropped for want of "=", and a repeated name keeps its last value.
std::map<std::string, std::string> parseQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) out[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

std::string encode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15, the range of the digit table; "/" is 2F and
    // becomes "%2F".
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

std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

std::string htmlUnescape(std::string text) {
    // "&amp;" must come last. The escaped form of the literal text "&quot;" is "&amp;quot;", and
    // the other order would turn it into a bare quote.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&amp;", "&"}}) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    // curl treats any count other than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

// None for a failed transfer, a timeout after 20 seconds or a status other than 200, which is how
// a refusal by authorize reaches approve.
std::optional<std::string> fetch(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    std::string body;
    long status = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode code = curl_easy_perform(curl);
    // Has to run before the cleanup, which frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 200) return std::nullopt;
    return body;
}

} // namespace

FakePartner::FakePartner(std::string clientId, std::string redirectURI)
    : _clientId(std::move(clientId))
    , _redirectURI(std::move(redirectURI)) {
    // The handler keeps a pointer to this object, whose mutex member already rules out copying and
    // moving.
    _server.route("GET", "/oauth2/authorize",
                  [this](const fakehttp::RecordedRequest& r) { return authorize(r); });
}

void FakePartner::setCode(std::string code) {
    std::lock_guard lock(_mutex);
    _code = std::move(code);
}

std::vector<Authorization> FakePartner::authorizations() const {
    std::lock_guard lock(_mutex);
    return _authorizations;
}

fakehttp::Reply FakePartner::authorize(const fakehttp::RecordedRequest& request) {
    auto q = parseQuery(request.query);
    // A parameter that was not sent reads as an empty string through operator[]. The values follow
    // the field order of Authorization.
    Authorization a{q["client_id"], q["response_type"], q["scope"], q["redirect_uri"], q["state"]};
    std::string code;
    {
        std::lock_guard lock(_mutex);
        // Recorded ahead of the checks, so refused requests show up in authorizations() too. The
        // scope is recorded and displayed but not compared with anything.
        _authorizations.push_back(a);
        code = _code;
    }
    if (a.clientId != _clientId) return fakehttp::Reply::text(400, "unknown client");
    if (a.responseType != "code") return fakehttp::Reply::text(400, "only the code form");
    if (a.redirectURI != _redirectURI) return fakehttp::Reply::text(400, "the redirect is not registered");
    if (a.state.size() < 16) return fakehttp::Reply::text(400, "a state of at least 16 characters is needed");
    // The links add their own "?", so the registered redirect must not already carry a query.
    const std::string allow = a.redirectURI + "?code=" + encode(code) + "&state=" + encode(a.state);
    const std::string deny = a.redirectURI + "?error=access_denied&state=" + encode(a.state);
    return fakehttp::Reply::text(200,
                                 "<html><body><p>Allow access to your diary (" + htmlEscape(a.scope) +
                                     ")?</p><a href=\"" + htmlEscape(allow) + "\">Allow</a> <a href=\"" +
                                     htmlEscape(deny) + "\">Deny</a></body></html>",
                                 "text/html");
}

std::optional<std::string> FakePartner::approve(const std::string& authorizationURL, bool allow) {
    const auto page = fetch(authorizationURL);
    if (!page) return std::nullopt;
    // The label includes the tags around it, so the words "Allow access" in the paragraph do not
    // match.
    const std::string label = allow ? ">Allow</a>" : ">Deny</a>";
    const size_t at = page->find(label);
    if (at == std::string::npos) return std::nullopt;
    // Searching backwards from the label finds the link it belongs to; 6 is the length of href="
    // with its quote.
    const size_t href = page->rfind("href=\"", at);
    const size_t end = page->find('"', href + 6);
    return htmlUnescape(page->substr(href + 6, end - href - 6));
}

} // namespace fakepartner
