/*
 * Runs an HTTP server on the loopback address and takes each request through one handler: build a
 * ReceivedRequest, find its call, check the headers, record it, then answer from a file, an error,
 * a fault or the call's own handler. Pool threads and the test's thread share the accounts, the
 * single login session, the faults and the records under _mutex, while the call table has its own
 * lock. _changed wakes those who wait for a request, a held answer, a release or the stop. The
 * constructor registers the calls; port() and serverDomain() are useful only after start().
 */
#include "fakes/webservice/FakeWebService.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace fakews {

namespace {

struct CallEntry {
    std::string method;
    std::string pattern;
    bool needsLogin = false;
    FakeWebService::Handler handler;
};

// The text before the first slash counts as a segment: "/auth/login" gives "", "auth" and "login".
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Segment by segment; "*" takes any non-empty segment and hands it on as a parameter.
bool matchPath(const std::string& pattern, const std::string& path, std::vector<std::string>& parameters) {
    std::vector<std::string> want = segments(pattern);
    std::vector<std::string> have = segments(path);
    if (want.size() != have.size()) return false;
    std::vector<std::string> found;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == "*" && !have[i].empty()) {
            found.push_back(have[i]);
        } else if (want[i] != have[i]) {
            return false;
        }
    }
    // The caller's list is written only on a full match; a candidate that fails halfway leaves no
    // parameters behind for the next one.
    parameters = std::move(found);
    return true;
}

// "yyyy.MM.dd HH:mm:ss"
bool isDateText(const std::string& text) {
    // Each d stands for one digit and the other characters for themselves. Only the shape is
    // compared, not whether the month or the hour exists.
    const std::string shape = "dddd.dd.dd dd:dd:dd";
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // std::isdigit is undefined for negative values, which a plain char can have for bytes
        // above 127; hence the cast.
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

// A form upload (the avatar): its body is checked by its call.
bool isMultipart(const std::string* contentType) {
    // rfind with position 0 tests the beginning only. A missing header arrives as a null pointer
    // and counts as no form.
    return contentType && contentType->rfind("multipart/form-data;", 0) == 0;
}

// The server library would parse a form upload into fields and keep no body; the calls check
// the bytes themselves, so the type is hidden from it until the body is read.
constexpr char kHiddenContentType[] = "X-Fake-Form-Content-Type";

Answer challengeAnswer() {
    Answer answer = Answer::json(401, Json{{"error", "login required"}});
    answer.headers.emplace_back("WWW-Authenticate", "Basic realm=\"webapps\"");
    return answer;
}

// What the service demands of every request: the version query, the application's
// authentication headers and the device headers.
std::vector<std::string> checkHeaders(const ReceivedRequest& request, const Options& options) {
    // Problems are collected rather than ending at the first, so that a failing test sees them
    // together in the 400 answer and in the request's record.
    std::vector<std::string> problems;
    auto value = [&](const char* name) -> std::string {
        const std::string* v = request.header(name);
        return v ? *v : std::string();
    };
    auto required = [&](const char* name) {
        // A header that is present but empty counts as missing.
        if (value(name).empty()) problems.push_back(std::string("missing ") + name);
    };
    if (request.query != "version=1") problems.push_back("query is not version=1: " + request.query);
    // With no key configured any key is accepted here, yet the token below is still computed from
    // the key the request sent.
    if (!options.appKey.empty() && value("X-App-Key") != options.appKey)
        problems.push_back("wrong X-App-Key");
    required("X-App-Version");
    std::string date = value("X-Date");
    if (!isDateText(date)) problems.push_back("X-Date not yyyy.MM.dd HH:mm:ss: " + date);
    if (!options.appSecret.empty()) {
        // The hash covers the key, the secret and the date as sent, joined by double hyphens. The
        // client must therefore hash exactly the X-Date text it puts in the header.
        std::string expected =
            sha1Hex("--" + value("X-App-Key") + "--" + options.appSecret + "--" + date + "--");
        if (value("X-Auth-Token") != expected) problems.push_back("wrong X-Auth-Token");
    }
    if (value("X-Device-Vendor") != "Apple") problems.push_back("X-Device-Vendor is not Apple");
    required("X-Device-Name");
    required("X-Device-Firmware");
    std::string pixels = value("X-Screen-Pixels");
    if (pixels != "320x480" && pixels != "640x960") problems.push_back("X-Screen-Pixels: " + pixels);
    required("X-Locale");
    const std::string* contentType = request.header("Content-Type");
    if (request.bodyBytesOnWire == 0) {
        // Content headers describe a body: a request without one carries none.
        if (contentType) problems.push_back(request.method + " without a body but with Content-Type");
    } else if (!isMultipart(contentType)) {
        // The type must match exactly; a charset parameter after it is reported as a problem.
        if (!contentType || *contentType != "application/json") problems.push_back("body without JSON type");
        // Discarded means that parsing failed; null means that no body was left to parse, or that
        // the body was the JSON literal null.
        if (request.json.is_discarded() || request.json.is_null()) problems.push_back("body is not JSON");
    }
    if (const std::string* encoding = request.header("Content-Encoding")) {
        if (*encoding != "deflate") problems.push_back("Content-Encoding: " + *encoding);
        const std::string* accept = request.header("Accept-Encoding");
        if (!accept || *accept != "deflate")
            problems.push_back("deflated body without Accept-Encoding: deflate");
    }
    return problems;
}

} // namespace

// The pointer leads into the list passed in and holds only while that list lives unchanged; null
// when no name matches.
const std::string* findHeader(const Headers& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
    }
    return nullptr;
}

std::string sha1Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits per byte, high half first: 0xAF gives index 10, "a", and then index 15, "f".
        // The 20 bytes of a SHA-1 become 40 characters.
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

Answer Answer::json(int status, const Json& body) {
    Answer answer;
    answer.status = status;
    answer.body = body.dump();
    return answer;
}

Answer Answer::empty(int status) {
    Answer answer;
    answer.status = status;
    // Clears the default JSON type, since there is no body for it to describe.
    answer.contentType.clear();
    return answer;
}

Fault Fault::withStatus(int status, std::string call) {
    // The values are matched to Fault's fields by position: kind, status, seconds, call, when,
    // location, rewrite. Reordering or inserting a field in the struct means changing each of
    // these factories.
    return Fault{Kind::Status, status, 0, std::move(call), {}, {}, {}};
}
Fault Fault::challenge(std::string call) {
    return Fault{Kind::Challenge, 401, 0, std::move(call), {}, {}, {}};
}
Fault Fault::slow(double seconds, std::string call) {
    return Fault{Kind::Slow, 0, seconds, std::move(call), {}, {}, {}};
}
Fault Fault::cut(std::string call) {
    return Fault{Kind::Cut, 0, 0, std::move(call), {}, {}, {}};
}
Fault Fault::hold(std::string call, std::function<bool(const ReceivedRequest&)> when) {
    return Fault{Kind::Hold, 0, 0, std::move(call), std::move(when), {}, {}};
}
Fault Fault::redirect(int status, std::string location, std::string call) {
    return Fault{Kind::Redirect, status, 0, std::move(call), {}, std::move(location), {}};
}
Fault Fault::rewritten(std::function<Answer(Answer)> rewrite, std::string call) {
    return Fault{Kind::Rewrite, 0, 0, std::move(call), {}, {}, std::move(rewrite)};
}
Fault Fault::withStatusAfterActing(int status, std::string call) {
    // The call's own answer is dropped, but by then its handler has run, so what it stored
    // remains. withStatus() answers without running the handler.
    return rewritten([status](Answer) { return Answer::json(status, Json::object()); }, std::move(call));
}

// Keeps the HTTP library out of the header. callsMutex guards only the call table; whatever the
// handlers reach through the service is under _mutex.
struct FakeWebService::Impl {
    httplib::Server server;
    std::thread listener;
    int port = 0;
    std::mutex callsMutex;
    std::vector<CallEntry> calls;
};

FakeWebService::FakeWebService(Options options)
    : _options(std::move(options))
    , _impl(std::make_unique<Impl>()) {
    // Registered before the routes are set up and long before start(), so no request can meet a
    // half-filled table.
    addBuiltInCalls(*this);

    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest request;
        request.method = req.method;
        request.path = req.path;
        // Taken from the raw target, so the query is compared as it was sent, without decoding.
        if (size_t q = req.target.find('?'); q != std::string::npos) request.query = req.target.substr(q + 1);
        for (const auto& [name, value] : req.headers) {
            // Gives a form upload its real type back under the usual name; the header checks and
            // the calls see nothing of the detour.
            if (strcasecmp(name.c_str(), kHiddenContentType) == 0) {
                request.headers.emplace_back("Content-Type", value);
            } else {
                request.headers.emplace_back(name, value);
            }
        }
        request.body = req.body;
        // The body is already inflated here, so its size is only the fallback for a request
        // without Content-Length. A 400-byte JSON text deflated to 150 bytes is recorded with 150.
        request.bodyBytesOnWire = req.body.size();
        if (const std::string* length = request.header("Content-Length")) {
            request.bodyBytesOnWire = std::strtoul(length->c_str(), nullptr, 10);
        }
        // The last argument turns exceptions off: a malformed body becomes a discarded value that
        // checkHeaders() reports. An empty body leaves json null.
        if (!request.body.empty()) request.json = Json::parse(request.body, nullptr, false);

        // The call below the base path, and its entry in the table.
        std::optional<CallEntry> entry;
        // With the default base path, "/webapps/services/auth/login" becomes the call
        // "/auth/login". A path outside it keeps an empty call and finds no entry.
        if (request.path.compare(0, _options.basePath.size(), _options.basePath) == 0) {
            request.call = request.path.substr(_options.basePath.size());
            std::lock_guard lock(_impl->callsMutex);
            for (const auto& candidate : _impl->calls) {
                if (candidate.method == request.method &&
                    matchPath(candidate.pattern, request.call, request.pathParameters)) {
                    // The entry is copied so that its handler runs after the lock is gone; a call
                    // replaced meanwhile does not pull the handler away from under this request.
                    entry = candidate;
                    break;
                }
            }
        }
        std::optional<Answer> file;
        // A call in the table wins over a file of the same path.
        if (request.method == "GET" && !entry) file = fileAnswer(request.path);
        if (_options.checkHeaders && !file) request.problems = checkHeaders(request, _options);
        // Read before the handler runs: a login request is recorded with the account that was
        // logged in before it.
        request.account = loggedInUser().value_or(0);

        size_t index;
        {
            std::lock_guard lock(_mutex);
            // The index is kept instead of a reference, because requests on other threads can grow
            // the vector and move its elements before this one is answered.
            index = _requests.size();
            _requests.push_back(request);
        }
        // Waiters wake when the request is recorded, not when it is answered: answeredStatus can
        // still be 0 when waitForRequests() returns.
        _changed.notify_all();

        Answer answer;
        bool cut = false;
        // The order decides what a fault can hit: files, failed checks, unknown calls and login
        // challenges are answered before takeFault(), so they use up no fault.
        if (file) {
            answer = *file;
        } else if (!request.problems.empty()) {
            Json problems = Json::array();
            for (const auto& p : request.problems)
                problems.push_back(p);
            answer = Answer::json(400, Json{{"problems", problems}});
        } else if (!entry) {
            answer = Answer::json(404, Json{{"error", "no such call"}});
        } else if ((entry->needsLogin && request.account == 0) || refusesAfterLogin(request.call)) {
            answer = challengeAnswer();
        } else {
            std::optional<Fault> fault = takeFault(request);
            // Slow and Hold only delay. Unless the wait was cut short, they run on to the last
            // branch, so the handler sees the service's state after the wait, while
            // request.account is still that of the arrival.
            if (fault && fault->kind == Fault::Kind::Slow && !pause(fault->seconds)) cut = true;
            if (fault && fault->kind == Fault::Kind::Hold && !holdUntilReleased()) cut = true;
            if (cut || (fault && fault->kind == Fault::Kind::Cut)) {
                cut = true;
            } else if (fault && fault->kind == Fault::Kind::Challenge) {
                answer = challengeAnswer();
            } else if (fault && fault->kind == Fault::Kind::Status) {
                // A 204 may not carry a body, so it gets no JSON object.
                answer =
                    fault->status == 204 ? Answer::empty(204) : Answer::json(fault->status, Json::object());
            } else if (fault && fault->kind == Fault::Kind::Redirect) {
                answer = Answer::json(fault->status, Json::object());
                answer.headers.emplace_back("Location", fault->location);
            } else if (fault && fault->kind == Fault::Kind::Rewrite) {
                // The handler runs first and its effects stay, whatever the rewrite returns.
                answer = fault->rewrite(entry->handler(*this, request));
            } else {
                answer = entry->handler(*this, request);
            }
        }

        {
            std::lock_guard lock(_mutex);
            _requests[index].answeredStatus = cut ? 0 : answer.status;
        }
        if (cut) {
            // The head announces a body that never comes.
            res.status = 200;
            // The provider fails on its first call, so none of the 64 announced bytes is sent and
            // the library ends the connection.
            res.set_content_provider(64, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers)
            res.set_header(name, value);
        // These two statuses have no body by the HTTP standard. An answer with no type of its own
        // goes out as plain text.
        if (answer.status != 204 && answer.status != 304)
            res.set_content(answer.body, answer.contentType.empty() ? "text/plain" : answer.contentType);
    };
    // This runs before the library reads the body, the last moment at which the type can still be
    // hidden.
    _impl->server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        if (req.is_multipart_form_data()) {
            // The request is ours to change (the library holds it non-const).
            auto& request = const_cast<httplib::Request&>(req);
            std::string type = request.get_header_value("Content-Type");
            request.headers.erase("Content-Type");
            request.headers.emplace(kHiddenContentType, type);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _impl->server.Get(".*", handle);
    _impl->server.Post(".*", handle);
    _impl->server.Put(".*", handle);
    _impl->server.Delete(".*", handle);
    // An idle connection keeps a pool thread busy; after one second without a new request it is
    // closed and the thread is free again.
    _impl->server.set_keep_alive_timeout(1);
    _impl->server.set_keep_alive_max_count(100000);
    _impl->server.set_tcp_nodelay(true);
    // The library's own options share a port with every other listener that asks for it
    // (SO_REUSEPORT): a second fake on the port of one that runs would then start without a
    // word and take half of its connections, whose logins fail. A port in use is refused;
    // one that a fake just left is taken again at once.
    _impl->server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The server takes ownership of the pool. Each connection occupies one of the four threads
    // while it is served, a held or slow answer included, so four held requests leave none for a
    // fifth connection.
    _impl->server.new_task_queue = [] { return new httplib::ThreadPool(4); };
}

FakeWebService::~FakeWebService() {
    // Destroying a thread that was not joined ends the program, so the listener must be joined
    // before _impl goes.
    stop();
}

void FakeWebService::start() {
    // A second start() while the service runs does nothing.
    if (_impl->listener.joinable()) return;
    if (_options.port > 0) {
        // Binding happens on the caller's thread, apart from listening, so a failure can be thrown
        // to the caller and the port is known before the first request.
        if (!_impl->server.bind_to_port("127.0.0.1", _options.port))
            throw std::runtime_error("fake web service: cannot listen on 127.0.0.1:" +
                                     std::to_string(_options.port));
        _impl->port = _options.port;
    } else {
        _impl->port = _impl->server.bind_to_any_port("127.0.0.1");
        if (_impl->port <= 0) throw std::runtime_error("fake web service: cannot listen on 127.0.0.1");
    }
    _impl->listener = std::thread([this] { _impl->server.listen_after_bind(); });
    // stop() only reaches a server that runs; until then it would leave the thread waiting.
    while (!_impl->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FakeWebService::stop() {
    {
        std::lock_guard lock(_mutex);
        // Held and slow answers have to be let go first: each blocks a pool thread that the
        // listener waits for when it ends, and the join below would wait with it.
        _stopping = true;
    }
    _changed.notify_all();
    _impl->server.stop();
    if (_impl->listener.joinable()) _impl->listener.join();
}

int FakeWebService::port() const {
    return _impl->port;
}

std::string FakeWebService::serverDomain() const {
    return "http://127.0.0.1:" + std::to_string(_impl->port) + _options.basePath;
}

void FakeWebService::addCall(const std::string& method, const std::string& pattern, bool needsLogin,
                             Handler handler) {
    std::lock_guard lock(_impl->callsMutex);
    for (auto& entry : _impl->calls) {
        if (entry.method == method && entry.pattern == pattern) {
            entry.needsLogin = needsLogin;
            entry.handler = std::move(handler);
            return;
        }
    }
    _impl->calls.push_back(CallEntry{method, pattern, needsLogin, std::move(handler)});
}

// ---- Accounts ----

void FakeWebService::addAccount(Account account) {
    std::lock_guard lock(_mutex);
    // Takes the number directly instead of through nextGlobalId(), which would lock _mutex a
    // second time and block for good. The first account without an id gets 1000.
    if (account.globalId == 0) account.globalId = _nextGlobalId++;
    _accounts.push_back(std::move(account));
}

void FakeWebService::updateAccount(const Account& account) {
    std::lock_guard lock(_mutex);
    for (auto& a : _accounts) {
        // Replaces the whole account, so callers change a copy from one of the lookups and hand it
        // back. An unknown id changes nothing.
        if (a.globalId == account.globalId) a = account;
    }
}

std::optional<Account> FakeWebService::accountWithGlobalId(uint64_t globalId) const {
    std::lock_guard lock(_mutex);
    for (const auto& a : _accounts) {
        // A copy, valid after the lock is released; changing it does not touch the stored account.
        if (a.globalId == globalId) return a;
    }
    return std::nullopt;
}

std::optional<Account> FakeWebService::accountWithEmail(const std::string& email) const {
    std::lock_guard lock(_mutex);
    for (const auto& a : _accounts) {
        // An account without an e-mail stores an empty text; the check keeps an empty search from
        // finding it. The two Facebook lookups below do the same.
        if (!email.empty() && strcasecmp(a.email.c_str(), email.c_str()) == 0) return a;
    }
    return std::nullopt;
}

std::optional<Account> FakeWebService::accountWithFacebookAccessToken(const std::string& token) const {
    std::lock_guard lock(_mutex);
    for (const auto& a : _accounts) {
        if (!token.empty() && a.facebookAccessToken == token) return a;
    }
    return std::nullopt;
}

std::optional<Account> FakeWebService::accountWithFacebookUserId(const std::string& id) const {
    std::lock_guard lock(_mutex);
    for (const auto& a : _accounts) {
        if (!id.empty() && a.facebookUserId == id) return a;
    }
    return std::nullopt;
}

uint64_t FakeWebService::nextGlobalId() {
    std::lock_guard lock(_mutex);
    return _nextGlobalId++;
}

void FakeWebService::logIn(uint64_t globalId) {
    std::lock_guard lock(_mutex);
    // Set even when no session starts, because refusesAfterLogin() depends on the login having
    // happened, not on a session.
    _loggedInOnce = true;
    // There is one session for the whole service: a second login takes the place of the first.
    if (!_startNoSessionOnLogin) _session = globalId;
}

void FakeWebService::refuseEveryCallAfterLogin() {
    std::lock_guard lock(_mutex);
    _refuseEveryCallAfterLogin = true;
}

void FakeWebService::startNoSessionOnLogin() {
    std::lock_guard lock(_mutex);
    _startNoSessionOnLogin = true;
}

void FakeWebService::refuseSessions(SessionRefusal how) {
    // No lock is taken here, since both functions lock _mutex themselves. Each sets its own flag
    // and leaves the other as it is until acceptSessions() clears both.
    if (how == SessionRefusal::DroppedAfterLogin)
        refuseEveryCallAfterLogin();
    else
        startNoSessionOnLogin();
}

void FakeWebService::acceptSessions() {
    std::lock_guard lock(_mutex);
    // _loggedInOnce stays set, so a later refuseEveryCallAfterLogin() takes effect at once when a
    // login has come before.
    _refuseEveryCallAfterLogin = false;
    _startNoSessionOnLogin = false;
}

bool FakeWebService::refusesAfterLogin(const std::string& call) const {
    std::lock_guard lock(_mutex);
    // Works apart from _session, which may still hold the user. Calls that need no login, such as
    // registration, are refused as well.
    return _refuseEveryCallAfterLogin && _loggedInOnce && call != "/auth/login" && call != "/auth/loginFb";
}

void FakeWebService::expireSession() {
    std::lock_guard lock(_mutex);
    _session.reset();
}

std::optional<uint64_t> FakeWebService::loggedInUser() const {
    std::lock_guard lock(_mutex);
    return _session;
}

// ---- Faults ----

void FakeWebService::addFault(Fault fault, int times) {
    std::lock_guard lock(_mutex);
    // A count of 0 must not get in: takeFault() removes a fault when its count reaches exactly 0,
    // and counting down from 0 gives -1, so it would stay.
    if (times > 0) _faults.emplace_back(std::move(fault), times);
}

void FakeWebService::clearFaults() {
    std::lock_guard lock(_mutex);
    _faults.clear();
}

std::optional<Fault> FakeWebService::takeFault(const ReceivedRequest& request) {
    std::lock_guard lock(_mutex);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        // A fault for another call is passed over and keeps its place and its count.
        if (!it->first.call.empty() && it->first.call != request.call) continue;
        // The condition runs while _mutex is held, so it may look at the request but must not call
        // a method of the service that locks.
        if (it->first.when && !it->first.when(request)) continue;
        Fault fault = it->first;
        // With times = 2 the first match leaves 1 and the second removes the fault. The copy above
        // is needed because erasing destroys the original.
        if (--it->second == 0) _faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

bool FakeWebService::holdUntilReleased() {
    std::unique_lock lock(_mutex);
    // Tickets tell the requests held now from later ones. With 1, 2 and 3 held, a release sets
    // _releasedUpTo to 3; a request that comes afterwards gets 4 and waits for the next release.
    const uint64_t ticket = ++_heldSerial;
    ++_held;
    // Tells waitForHeldAnswers() that one more request is held.
    _changed.notify_all();
    _changed.wait(lock, [&] { return _stopping || _releasedUpTo >= ticket || _cutUpTo >= ticket; });
    --_held;
    // A ticket that was both released and cut before its thread woke ends as cut.
    return !_stopping && _cutUpTo < ticket;
}

size_t FakeWebService::heldAnswerCount() const {
    std::lock_guard lock(_mutex);
    // The number falls when a released thread wakes, not at the release itself.
    return _held;
}

bool FakeWebService::waitForHeldAnswers(size_t count, double seconds) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return _held >= count; });
}

void FakeWebService::releaseHeldAnswers() {
    {
        std::lock_guard lock(_mutex);
        _releasedUpTo = _heldSerial;
    }
    _changed.notify_all();
}

void FakeWebService::cutHeldAnswers() {
    {
        std::lock_guard lock(_mutex);
        _cutUpTo = _heldSerial;
    }
    _changed.notify_all();
}

bool FakeWebService::pause(double seconds) {
    std::unique_lock lock(_mutex);
    // wait_for returns the condition's value: true means stopping, hence the negation. Other
    // notifications on _changed do not shorten the pause, since the condition is tested again.
    return !_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return _stopping; });
}

// ---- Records ----

std::vector<ReceivedRequest> FakeWebService::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

std::vector<ReceivedRequest> FakeWebService::requestsTo(const std::string& call) const {
    std::lock_guard lock(_mutex);
    std::vector<ReceivedRequest> matching;
    for (const auto& r : _requests) {
        if (r.call == call) matching.push_back(r);
    }
    return matching;
}

size_t FakeWebService::requestCount() const {
    std::lock_guard lock(_mutex);
    return _requests.size();
}

bool FakeWebService::waitForRequests(size_t count, double seconds) const {
    std::unique_lock lock(_mutex);
    // Counts what has been recorded since the service was made, refused requests and files
    // included, so a test that waits for one more adds to requestCount().
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return _requests.size() >= count; });
}

// ---- Sync sessions ----

void FakeWebService::setSyncSessions(uint64_t globalId, std::vector<Json> sessions) {
    std::lock_guard lock(_mutex);
    // Replaces the account's whole list; nothing is merged.
    _syncSessions[globalId] = std::move(sessions);
}

std::vector<Json> FakeWebService::syncSessions(uint64_t globalId) const {
    std::lock_guard lock(_mutex);
    auto it = _syncSessions.find(globalId);
    // An account without a list gets an empty one and no entry is created for it.
    return it != _syncSessions.end() ? it->second : std::vector<Json>();
}

void FakeWebService::setSyncNow(int64_t now) {
    std::lock_guard lock(_mutex);
    _syncNow = now;
}

int64_t FakeWebService::syncNow() const {
    std::lock_guard lock(_mutex);
    return _syncNow;
}

void FakeWebService::setUploadGamificationNews(GamificationNews news) {
    std::lock_guard lock(_mutex);
    _uploadGamificationNews = std::move(news);
}

Json FakeWebService::uploadGamificationNews(uint64_t account, int64_t since) {
    GamificationNews news;
    {
        std::lock_guard lock(_mutex);
        // The function is copied out and called without the lock, because it receives the service
        // and may call methods that lock _mutex.
        news = _uploadGamificationNews;
    }
    // With no function set the result is a JSON null, which stands for no news.
    return news ? news(*this, account, since) : Json();
}

} // namespace fakews
