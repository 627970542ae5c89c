/*
 * Plays a login, token, graph and dialog conversation from state kept in memory. The login page
 * mints a code and remembers the request, the token endpoint swaps the code for a token with its
 * granted scopes, and graph calls look that token up. Requests go through the wrapper made in
 * serve, which can answer with a queued failure instead of running the handler. One mutex guards
 * the records and settings shared between the server's threads and the tests; it is not recursive,
 * so code holding it must not call a method that locks. The browser's part fetches pages over HTTP
 * and holds no lock.
 */
#include "fakes/social/FakeSocialNetwork.h"

#include <openssl/sha.h>

#include <curl/curl.h>

#include <strings.h>

namespace fakesocial {

namespace {

// Base64 with '-' and '_' for the last two symbols and no '=' padding, the form a PKCE challenge
// takes. Three bytes give four symbols; a rest of one byte gives two and a rest of two gives
// three, so a 32-byte digest becomes 40 + 3 = 43 symbols.
std::string base64Url(const unsigned char* data, size_t size) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // The missing low bytes count as zero bits. A single byte 0xFF gives v = 0xFF0000, whose top
    // two groups are 63 and 48, hence "_w".
    if (i + 1 == size) {
        const unsigned v = data[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (i + 2 == size) {
        const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

// The S256 challenge of a verifier: the raw digest bytes are encoded, not their hex text, so the
// result compares directly with the code_challenge stored at login.
std::string s256(const std::string& verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64Url(digest, sizeof digest);
}

fakehttp::Reply json(int status, const nlohmann::json& body) {
    return fakehttp::Reply::json(status, body.dump());
}

// Makes text fit for both element content and a double-quoted attribute. The quote must be escaped
// because loginPageLink takes the next '"' as the end of an href.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// What one step of the browser saw. The location stays empty when the answer had no usable
// Location header, which approve treats as a failed consent step.
struct Fetched {
    long status = 0;
    std::string body;
    std::string location;
};

// A GET with libcurl that does not follow redirects (the browser's steps, one at a time).
std::optional<Fetched> fetch(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    Fetched fetched;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // curl_easy_setopt is variadic, so the unary plus is needed to turn the lambda into a plain
    // function pointer. Returning anything but the full byte count would make libcurl abort the
    // transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            static_cast<Fetched*>(user)->body.append(data, size * count);
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fetched);
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
            const std::string line(data, size * count);
            // Header names are case-insensitive, and libcurl hands over one header line per call,
            // line ending included.
            if (line.size() > 9 && strncasecmp(line.c_str(), "Location:", 9) == 0) {
                const size_t start = line.find_first_not_of(' ', 9);
                const size_t end = line.find_last_not_of("\r\n");
                // For a blank value such as "Location: " plus CRLF, start is 10 (the CR) and end
                // is 9 (the blank), so the test keeps the subtraction from underflowing and the
                // location stays empty.
                if (start != std::string::npos && end >= start)
                    static_cast<Fetched*>(user)->location = line.substr(start, end - start + 1);
            }
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &fetched);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) return std::nullopt;
    return fetched;
}

// Undoes htmlEscape for '&' and '"' in a single pass. What it has decoded is not read again, so
// "&amp;quot;" becomes the text "&quot;" and not a quote.
std::string unescapeHref(std::string href) {
    std::string out;
    for (size_t i = 0; i < href.size(); ++i) {
        if (href.compare(i, 5, "&amp;") == 0) {
            out += '&';
            // The loop's own ++i steps over the fifth character of the entity.
            i += 4;
        } else if (href.compare(i, 6, "&quot;") == 0) {
            out += '"';
            i += 5;
        } else {
            out += href[i];
        }
    }
    return out;
}

} // namespace

// Routes are added in the body, once all members exist, because the handlers capture this. The
// install path is built from _appId, as the appId parameter has been moved from by then.
FakeSocialNetwork::FakeSocialNetwork(std::string appId, std::string suffix, int port)
    : _appId(std::move(appId))
    , _suffix(std::move(suffix))
    , _server(fakehttp::FakeHttpServer::Port{port}) {
    serve("GET", "/dialog/oauth", [this](const fakehttp::RecordedRequest& r) { return authorize(r); });
    serve("POST", "/oauth/access_token", [this](const fakehttp::RecordedRequest& r) { return token(r); });
    for (const char* path : {"/me", "/me/friends"})
        serve("GET", path, [this](const fakehttp::RecordedRequest& r) { return graph(r); });
    for (const char* path : {"/me/feed", "/me/photos"})
        serve("POST", path, [this](const fakehttp::RecordedRequest& r) { return graph(r); });
    serve("GET", "/dialog/oauth/consent", [this](const fakehttp::RecordedRequest& r) { return consent(r); });
    serve("GET", "/dialog/apprequests", [this](const fakehttp::RecordedRequest& r) { return dialog(r); });
    serve("POST", "/" + _appId + "/activities", [this](const fakehttp::RecordedRequest& r) {
        const Pairs form = parseForm(r.body);
        const std::string* event = find(form, "event");
        // Any other event is refused before the count is touched, so installReports tells accepted
        // reports alone.
        if (!event || *event != "MOBILE_APP_INSTALL") return graphError(400, 100, "Unknown event");
        std::lock_guard lock(_mutex);
        ++_installs;
        return json(200, {{"success", true}});
    });
}

// Wraps a handler so that each route shares the failure queue and the listener. Failures are keyed
// by path alone, whatever the method, and a failed request does not reach its handler: no code is
// used up, no token request counted, no post recorded.
void FakeSocialNetwork::serve(const std::string& method, const std::string& path,
                              std::function<fakehttp::Reply(const fakehttp::RecordedRequest&)> handler) {
    _server.route(method, path, [this, path, handler](const fakehttp::RecordedRequest& r) {
        std::optional<int> failure;
        {
            // The lock covers just the taking of one status. It must be released before the
            // handler runs, since the handlers lock the same mutex.
            std::lock_guard lock(_mutex);
            auto it = _failingPaths.find(path);
            if (it != _failingPaths.end() && !it->second.empty()) {
                failure = it->second.front();
                it->second.erase(it->second.begin());
            }
        }
        fakehttp::Reply reply =
            failure ? json(*failure, {{"error", *failure == 404 ? "not found" : "internal"}}) : handler(r);
        // The listener is copied under the lock and called outside it, so it may call the fake's
        // locking methods without a deadlock, and setListener may replace it meanwhile.
        Listener listener;
        {
            std::lock_guard lock(_mutex);
            listener = _listener;
        }
        if (listener) listener(r, reply);
        return reply;
    });
}

void FakeSocialNetwork::setListener(Listener listener) {
    std::lock_guard lock(_mutex);
    _listener = std::move(listener);
}

void FakeSocialNetwork::setConsent(Consent consent) {
    std::lock_guard lock(_mutex);
    _consent = consent;
}

void FakeSocialNetwork::setCallbackState(CallbackState state) {
    std::lock_guard lock(_mutex);
    _callbackState = state;
}

void FakeSocialNetwork::setFriends(nlohmann::json friends) {
    std::lock_guard lock(_mutex);
    _friends = std::move(friends);
}

// Takes effect when a code is exchanged, not when the login page is shown; tokens given out
// earlier keep their scopes.
void FakeSocialNetwork::declinePermission(const std::string& permission) {
    std::lock_guard lock(_mutex);
    _declined.insert(permission);
}

// Forgets the valid tokens while issuedTokens still lists them. A code not yet exchanged stays
// good and can still yield a fresh token.
void FakeSocialNetwork::expireTokens() {
    std::lock_guard lock(_mutex);
    _tokens.clear();
}

// Replaces an earlier setting rather than adding to it. The count goes down just for posts that
// have passed the token and permission checks in graph, feed and photos alike.
void FakeSocialNetwork::failNextPosts(int code, int times) {
    std::lock_guard lock(_mutex);
    _failCode = code;
    _failTimes = times;
}

// Appends to what is still queued: {500} followed by {404, 500} makes the next three requests
// answer 500, 404 and 500.
void FakeSocialNetwork::failNext(const std::string& path, std::vector<int> statuses) {
    std::lock_guard lock(_mutex);
    auto& queue = _failingPaths[path];
    queue.insert(queue.end(), statuses.begin(), statuses.end());
}

// Takes no lock, so handlers may call it while they hold the mutex.
fakehttp::Reply FakeSocialNetwork::graphError(int status, int code, const std::string& message) {
    return json(status, {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}});
}

// Checks the login request, then mints the code as the page is served, before anyone chooses
// Allow; after Cancel the code just stays unused. Refused requests are not recorded in
// authorizations.
fakehttp::Reply FakeSocialNetwork::authorize(const fakehttp::RecordedRequest& request) {
    const Pairs query = parseForm(request.query);
    auto value = [&](const char* name) {
        const std::string* v = find(query, name);
        return v ? *v : std::string();
    };
    Authorization a{value("client_id"), value("redirect_uri"),   value("scope"),
                    value("state"),     value("code_challenge"), value("default_audience")};
    // The redirect address must match exactly, and PKCE with S256 is compulsory. A state of under
    // 16 characters is refused, so a client cannot pass with a missing or token one.
    if (a.clientId != _appId || a.redirectURI != redirectURI() || value("response_type") != "code" ||
        value("code_challenge_method") != "S256" || a.state.size() < 16 || a.challenge.empty())
        return fakehttp::Reply::text(400, "<html><body>Invalid login request</body></html>", "text/html");
    std::string code;
    {
        std::lock_guard lock(_mutex);
        code = "code-" + std::to_string(_next++);
        _codes[code] = a;
        _authorizations.push_back(a);
    }
    // Stays empty for CallbackState::Missing, which leaves the parameter out altogether. The
    // choice is fixed when the page is served, so a later setCallbackState does not alter links
    // already given.
    std::string state;
    {
        std::lock_guard lock(_mutex);
        if (_callbackState == CallbackState::AsSent) state = "&state=" + percentEncode(a.state);
        if (_callbackState == CallbackState::Other) state = "&state=other0123456789abcdef";
    }
    // linkTo locks the mutex itself, so the blocks above must have released it by here.
    const std::string allow = linkTo(a.redirectURI + "?code=" + code + state);
    const std::string cancel =
        linkTo(a.redirectURI + "?error=access_denied&error_reason=user_denied" + state);
    return fakehttp::Reply::text(200,
                                 "<html><body><h1>Log in</h1><p>The application " + htmlEscape(a.clientId) +
                                     " asks for: " + htmlEscape(a.scope) + "</p><p><a href=\"" +
                                     htmlEscape(allow) + "\">Allow</a></p><p><a href=\"" +
                                     htmlEscape(cancel) + "\">Cancel</a></p></body></html>",
                                 "text/html");
}

// In Redirect mode the callback is stored under a new id and the link names that id. The counter
// is shared with codes, tokens and post ids: on a fresh fake the first page uses 1 for its code, 2
// for Allow and 3 for Cancel.
std::string FakeSocialNetwork::linkTo(const std::string& callback) {
    std::lock_guard lock(_mutex);
    if (_consent == Consent::Link) return callback;
    const std::string id = std::to_string(_next++);
    _consents[id] = callback;
    return _server.url("/dialog/oauth/consent?id=" + id);
}

fakehttp::Reply FakeSocialNetwork::consent(const fakehttp::RecordedRequest& request) {
    const Pairs query = parseForm(request.query);
    const std::string* id = find(query, "id");
    std::lock_guard lock(_mutex);
    auto it = id ? _consents.find(*id) : _consents.end();
    if (it == _consents.end())
        return fakehttp::Reply::text(400, "<html><body>Unknown consent</body></html>", "text/html");
    fakehttp::Reply reply = fakehttp::Reply::text(302, "", "text/html");
    reply.headers.emplace_back("Location", it->second);
    // A consent link works once; loading it again gives the 400 page.
    _consents.erase(it);
    return reply;
}

// Exchanges a code for a token under one lock, so two requests racing with the same code cannot
// both succeed. Refused exchanges are counted in tokenRequests too.
fakehttp::Reply FakeSocialNetwork::token(const fakehttp::RecordedRequest& request) {
    const Pairs form = parseForm(request.body);
    auto value = [&](const char* name) {
        const std::string* v = find(form, name);
        return v ? *v : std::string();
    };
    std::lock_guard lock(_mutex);
    ++_tokenRequests;
    auto it = _codes.find(value("code"));
    if (value("grant_type") != "authorization_code" || it == _codes.end())
        return graphError(400, 100, "Invalid code");
    // A copy, because the erase below invalidates the iterator. The erase comes before the
    // verifier check, so a wrong verifier also uses up the code and the client has to log in
    // again.
    const Authorization a = it->second;
    _codes.erase(it); // a code is good once
    if (value("client_id") != _appId || value("redirect_uri") != a.redirectURI ||
        s256(value("code_verifier")) != a.challenge)
        return graphError(400, 100, "Invalid verification");
    std::string granted;
    size_t start = 0;
    // Splits the comma-separated scope and drops declined permissions. With "a,b" (size 3) start
    // goes 0, 2, 4 and the loop ends; an empty scope makes one pass over an empty name, which is
    // skipped.
    while (start <= a.scope.size()) {
        size_t end = a.scope.find(',', start);
        if (end == std::string::npos) end = a.scope.size();
        const std::string permission = a.scope.substr(start, end - start);
        if (!permission.empty() && !_declined.count(permission))
            granted += (granted.empty() ? "" : ",") + permission;
        start = end + 1;
    }
    const std::string token = "tok-" + std::to_string(_next++) + "-SECRETPART";
    _tokens[token] = granted;
    _issued.push_back(token);
    return json(200, {{"access_token", token},
                      {"token_type", "bearer"},
                      {"expires_in", 3600},
                      {"granted_scopes", granted}});
}

// A Bearer header wins over the access_token query parameter. The form body is not searched for a
// token.
std::optional<std::string> FakeSocialNetwork::tokenOf(const fakehttp::RecordedRequest& request,
                                                      const Pairs& query) const {
    if (const std::string* auth = request.header("Authorization")) {
        if (auth->rfind("Bearer ", 0) == 0) return auth->substr(7);
    }
    if (const std::string* t = find(query, "access_token")) return *t;
    return std::nullopt;
}

// Serves the four "/me" paths. The order of checks decides which error a client sees: an unknown
// token first (190), then a missing publish permission, then a failure set by failNextPosts, and
// last a malformed body.
fakehttp::Reply FakeSocialNetwork::graph(const fakehttp::RecordedRequest& request) {
    const Pairs query = parseForm(request.query);
    const auto token = tokenOf(request, query);
    std::lock_guard lock(_mutex);
    if (!token || !_tokens.count(*token)) return graphError(400, 190, "Error validating access token");
    const std::string scopes = _tokens[*token];
    if (request.path == "/me") return json(200, {{"id", "100001"}, {"name", "Ann Example"}});
    if (request.path == "/me/friends") {
        _friendRequests.push_back(query);
        return json(200, {{"data", _friends}});
    }
    // Any of the network's publish permissions lets the application post.
    if (scopes.find("publish_") == std::string::npos)
        return graphError(403, 200,
                          "(#200) The user hasn't authorized the application to perform this action");
    if (_failTimes > 0) {
        --_failTimes;
        return graphError(400, _failCode, "Failure on request");
    }
    Post post{request.path, {}, {}, *token};
    const std::string* type = request.header("Content-Type");
    if (type && type->rfind("multipart/form-data", 0) == 0) {
        auto parts = parseMultipart(*type, request.body);
        if (!parts) return graphError(400, 100, "Malformed multipart body");
        for (auto& part : *parts) {
            // The presence of a filename makes a part a file, even when that name is empty. A body
            // that fails to parse has returned above, so no half-read post is recorded.
            if (part.fileName)
                post.files.push_back(std::move(part));
            else
                post.fields.emplace_back(part.name, part.data);
        }
    } else {
        post.fields = parseForm(request.body);
    }
    _posts.push_back(std::move(post));
    return json(200, {{"id", "100001_" + std::to_string(_next++)}});
}

// Needs no token. The Send link carries the query's "to" value percent-encoded: "to=42" yields a
// link ending in "=42", and without "to" it ends at the "=".
fakehttp::Reply FakeSocialNetwork::dialog(const fakehttp::RecordedRequest& request) {
    const Pairs query = parseForm(request.query);
    {
        std::lock_guard lock(_mutex);
        _dialogRequests.push_back(query);
    }
    const std::string* to = find(query, "to");
    std::string sent = kDialogSentRedirect;
    sent += to ? percentEncode(*to) : std::string();
    return fakehttp::Reply::text(200,
                                 "<html><body><h1>Invite friends</h1><p><a href=\"" + htmlEscape(sent) +
                                     "\">Send</a></p><p><a href=\"" + htmlEscape(kDialogCancelRedirect) +
                                     "\">Cancel</a></p></body></html>",
                                 "text/html");
}

// Each call loads a new login page, so it mints a code and adds an entry to authorizations.
std::optional<std::string> FakeSocialNetwork::loginPageLink(const std::string& authorizationURL, bool allow) {
    const auto page = fetch(authorizationURL);
    if (!page || page->status != 200) return std::nullopt;
    const std::string label = allow ? ">Allow</a>" : ">Cancel</a>";
    const size_t at = page->body.find(label);
    if (at == std::string::npos) return std::nullopt;
    // Searching backwards from the label finds the href of that very link, not of the other one.
    // The 6 is the length of href=" with its quote.
    const size_t href = page->body.rfind("href=\"", at);
    const size_t end = page->body.find('"', href + 6);
    return unescapeHref(page->body.substr(href + 6, end - href - 6));
}

// Compares the link with the server's own address to tell the modes apart: a link elsewhere is
// already the callback, while one on this server is the consent step and takes one more fetch.
std::optional<std::string> FakeSocialNetwork::approve(const std::string& authorizationURL, bool allow) {
    const auto found = loginPageLink(authorizationURL, allow);
    if (!found) return std::nullopt;
    const std::string link = *found;
    if (link.rfind(_server.baseUrl(), 0) != 0) return link;
    // The consent step: its redirect leads to the application.
    const auto step = fetch(link);
    if (!step || step->status != 302 || step->location.empty()) return std::nullopt;
    return step->location;
}

// This and the readers below return copies made under the lock, so a test can look at them while
// the server goes on answering.
std::vector<Authorization> FakeSocialNetwork::authorizations() const {
    std::lock_guard lock(_mutex);
    return _authorizations;
}

std::vector<std::string> FakeSocialNetwork::issuedTokens() const {
    std::lock_guard lock(_mutex);
    return _issued;
}

std::vector<Post> FakeSocialNetwork::posts() const {
    std::lock_guard lock(_mutex);
    return _posts;
}

std::vector<Pairs> FakeSocialNetwork::friendRequests() const {
    std::lock_guard lock(_mutex);
    return _friendRequests;
}

std::vector<Pairs> FakeSocialNetwork::dialogRequests() const {
    std::lock_guard lock(_mutex);
    return _dialogRequests;
}

size_t FakeSocialNetwork::installReports() const {
    std::lock_guard lock(_mutex);
    return _installs;
}

size_t FakeSocialNetwork::tokenRequests() const {
    std::lock_guard lock(_mutex);
    return _tokenRequests;
}

} // namespace fakesocial
