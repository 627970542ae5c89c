#pragma once
// A fake of the maker's web service on 127.0.0.1, for the request and sync tests (over real
// HTTP) and for trying the application by hand (the fake-webservice executable). It answers
// the calls of the client from a table (method, path pattern, whether a login is needed, a
// handler), checks every request's authentication and device headers, inflates deflated
// bodies, records what it received, and can be told to misbehave: any status (401, 402, 460,
// 503, 204...), a 401 challenge, slow answers, cut connections, answers held until the test
// lets them go, another answer after the call was carried out (a 500 after storing).
//
// Calls of a family live in one file each (AccountCalls.cpp, SyncCalls.cpp); a new family
// adds its file and one line to addBuiltInCalls().
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fakews {

using Json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive lookup, first match.
const std::string* findHeader(const Headers& headers, const std::string& name);
// SHA-1 of the bytes as 40 lower-case hex digits (the service's own computation).
std::string sha1Hex(const std::string& bytes);

struct Account {
    uint64_t globalId = 0;
    std::string email;
    std::string password;
    std::string facebookAccessToken; // accepted by /auth/loginFb
    std::string facebookUserId;      // known to /auth/checkUserExist
    Json userData = Json::object();  // the profile that GET /users/<id> answers
};

struct ReceivedRequest {
    std::string method;
    std::string path;  // as requested, with the base path
    std::string call;  // below the base path ("/auth/login")
    std::string query; // without '?'
    Headers headers;
    std::string body;                        // inflated when it came deflated
    size_t bodyBytesOnWire = 0;              // Content-Length as sent
    Json json;                               // the body as JSON (null when it is none)
    std::vector<std::string> pathParameters; // the "*" segments of the call's pattern
    std::vector<std::string> problems;       // failed header checks (answered 400)
    int answeredStatus = 0;                  // 0 for a cut connection
    // The account logged in when the request came (0: none): the one whose data it reaches,
    // also when its answer is held while another account logs in.
    uint64_t account = 0;

    const std::string* header(const std::string& name) const { return findHeader(headers, name); }
};

struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    Headers headers;

    static Answer json(int status, const Json& body);
    static Answer empty(int status);
};

struct Fault {
    enum class Kind { Status, Challenge, Slow, Cut, Hold, Redirect, Rewrite };
    Kind kind = Kind::Status;
    int status = 0;
    double seconds = 0;
    // Only requests to this call ("/auth/login"); empty: any call.
    std::string call;
    // Only requests for which this holds; empty: every request to the call.
    std::function<bool(const ReceivedRequest&)> when;
    // Where a redirect points.
    std::string location;
    // What a rewrite makes of the call's own answer.
    std::function<Answer(Answer)> rewrite;

    // Answers the status with an empty JSON object (204: no body).
    static Fault withStatus(int status, std::string call = {});
    // 401 with "WWW-Authenticate": the service's way to ask for a login.
    static Fault challenge(std::string call = {});
    // Waits, then answers as usual.
    static Fault slow(double seconds, std::string call = {});
    // Closes the connection after the head, before the announced body.
    static Fault cut(std::string call = {});
    // Keeps the request until the test releases it (releaseHeldAnswers), then answers as
    // usual: the test decides when the answer arrives. Stopping the service cuts it.
    static Fault hold(std::string call = {}, std::function<bool(const ReceivedRequest&)> when = {});
    // Answers the status (301, 302, 303, 307, 308) with "Location: <location>".
    static Fault redirect(int status, std::string location, std::string call = {});
    // The call is carried out as usual (an upload stores its session), then its answer is
    // replaced by what `rewrite` makes of it: a service that fails on its way out, or a proxy in
    // front of it that changes the answer.
    static Fault rewritten(std::function<Answer(Answer)> rewrite, std::string call = {});
    // The call is carried out, then answered with the status and an empty JSON object.
    static Fault withStatusAfterActing(int status, std::string call = {});
};

struct Options {
    // The application's key and secret; an empty one skips its checks (for trying by hand).
    std::string appKey = "com.example.rizare.tests";
    std::string appSecret = "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdefABCD";
    std::string basePath = "/webapps/services";
    bool checkHeaders = true;
    int port = 0; // 0: any free port
};

// The two ways a service takes the credentials and still refuses the session: the session is
// dropped on the server right after each login, or a login never starts one.
enum class SessionRefusal { DroppedAfterLogin, NeverStarted };

inline const char* nameOf(SessionRefusal how) {
    return how == SessionRefusal::DroppedAfterLogin ? "sessionDroppedAfterLogin" : "loginStartsNoSession";
}

class FakeWebService {
public:
    using Handler = std::function<Answer(FakeWebService&, const ReceivedRequest&)>;

    explicit FakeWebService(Options options = {});
    ~FakeWebService();
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    // Listens on 127.0.0.1; throws when it cannot.
    void start();
    // Ends slow answers and stops; also done by the destructor.
    void stop();
    int port() const;
    // "http://127.0.0.1:<port>/webapps/services": the engine's server domain.
    std::string serverDomain() const;
    const Options& options() const { return _options; }

    // A call: method, path below the base path ("/users/*": a "*" segment takes any segment
    // and passes it on in pathParameters), whether it needs a login (without one the service
    // answers with a 401 challenge) and the handler. A later call of the same method and
    // pattern replaces it.
    void addCall(const std::string& method, const std::string& pattern, bool needsLogin, Handler handler);

    // ---- Accounts and the login session (one client at a time) ----
    void addAccount(Account account);
    void updateAccount(const Account& account);
    std::optional<Account> accountWithGlobalId(uint64_t globalId) const;
    std::optional<Account> accountWithEmail(const std::string& email) const;
    std::optional<Account> accountWithFacebookAccessToken(const std::string& token) const;
    std::optional<Account> accountWithFacebookUserId(const std::string& id) const;
    uint64_t nextGlobalId();
    void logIn(uint64_t globalId);
    // The next call that needs a login is challenged.
    void expireSession();
    std::optional<uint64_t> loggedInUser() const;
    // A service that takes the credentials but not the session (one dropped on the server at
    // once): from the first login on, every call but the logins is answered with a 401
    // challenge, while the logins keep succeeding.
    void refuseEveryCallAfterLogin();
    // Logins answer 200 with the user's id but start no session: every call that needs one is
    // challenged.
    void startNoSessionOnLogin();
    // One of the two above.
    void refuseSessions(SessionRefusal how);
    // Well again: the next login starts a session that the calls after it keep.
    void acceptSessions();

    // ---- Faults: used in the order added, each for `times` matching requests that pass
    // the header and login checks ----
    void addFault(Fault fault, int times = 1);
    void clearFaults();

    // ---- Held answers (Fault::hold) ----
    // How many requests are being held now.
    size_t heldAnswerCount() const;
    // Waits until at least `count` requests are held; false after `seconds` of wall time (a
    // bound against a hung test, not a timing).
    bool waitForHeldAnswers(size_t count, double seconds = 30.0) const;
    // Lets every request held now go on to its answer.
    void releaseHeldAnswers();
    // Closes the connection of every request held now without an answer, as a service that
    // goes away does, while the fake keeps its port.
    void cutHeldAnswers();

    // ---- What was received ----
    std::vector<ReceivedRequest> requests() const;
    std::vector<ReceivedRequest> requestsTo(const std::string& call) const;
    size_t requestCount() const;
    // Waits (wall clock) until at least `count` requests were received.
    bool waitForRequests(size_t count, double seconds = 10.0) const;

    // ---- Files outside the service's base path (badge pictures, avatars): answered to any
    // GET of their path, without the service's header checks or a login (StaticFiles.cpp) ----
    void putFile(const std::string& path, std::string bytes, std::string contentType);
    void removeFile(const std::string& path);
    // "http://127.0.0.1:<port>" followed by the path.
    std::string fileURL(const std::string& path) const;

    // ---- Each account's sessions for the paged sync call ----
    // The sync call serves the sessions of the account logged in, uploads add to its own: an
    // account never sees another's workouts.
    void setSyncSessions(uint64_t globalId, std::vector<Json> sessions);
    std::vector<Json> syncSessions(uint64_t globalId) const;
    // Replaces the account's session with the same "id", or adds it at the end
    // (SessionUploadCalls.cpp).
    void putSyncSession(uint64_t globalId, Json session);
    // The service's time that the sync call answers ("now").
    void setSyncNow(int64_t now);
    int64_t syncNow() const;

    // ---- The gamification news an upload's answer carries (RecordCalls.cpp answers it) ----
    // The part under "gamification" for the account's upload that asks for what changed since
    // the time given (milliseconds since 1970); null: the answer has no such part.
    using GamificationNews = std::function<Json(FakeWebService&, uint64_t account, int64_t since)>;
    void setUploadGamificationNews(GamificationNews news);
    Json uploadGamificationNews(uint64_t account, int64_t since);

    struct Impl;

private:
    std::optional<Fault> takeFault(const ReceivedRequest& request);
    // Whether a call is refused because a login came before (refuseEveryCallAfterLogin).
    bool refusesAfterLogin(const std::string& call) const;
    // Sleeps up to `seconds`; false when stopping.
    bool pause(double seconds);
    // Waits until released; false when stopping.
    bool holdUntilReleased();

    Options _options;
    std::unique_ptr<Impl> _impl;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::vector<Account> _accounts;
    uint64_t _nextGlobalId = 1000;
    std::optional<uint64_t> _session;
    bool _refuseEveryCallAfterLogin = false;
    bool _startNoSessionOnLogin = false;
    bool _loggedInOnce = false;
    std::vector<std::pair<Fault, int>> _faults;
    // Held requests are numbered; those up to _releasedUpTo may go on.
    uint64_t _heldSerial = 0;
    uint64_t _releasedUpTo = 0;
    // Those up to _cutUpTo end without an answer.
    uint64_t _cutUpTo = 0;
    size_t _held = 0;
    std::vector<ReceivedRequest> _requests;
    std::map<uint64_t, std::vector<Json>> _syncSessions;
    int64_t _syncNow = 0;
    GamificationNews _uploadGamificationNews;
    std::vector<std::pair<std::string, Answer>> _files;

public:
    // The answer for a file's path, if there is one.
    std::optional<Answer> fileAnswer(const std::string& path) const;
};

// The calls of each family (one file each).
void addAccountCalls(FakeWebService& service);
void addSyncCalls(FakeWebService& service);
// Uploads answer "gamification" with this object when it is not null, else with the news of
// setUploadGamificationNews() when they ask for it (SessionUploadCalls.cpp).
void addSessionUploadCalls(FakeWebService& service, Json gamification = nullptr);
class LeaderboardCalls;
std::shared_ptr<LeaderboardCalls> addLeaderboardCalls(FakeWebService& service); // LeaderboardCalls.h
class RecordCalls;
std::shared_ptr<RecordCalls> addRecordCalls(FakeWebService& service); // RecordCalls.h

// A sit-up session as the sync call serves one trained on another device: two minutes from
// `start` (milliseconds since 1970), 30 kcal, with these sets (each "repetitions",
// "repetitionsGoal" and "duration").
inline Json sitUpSession(int64_t id, int64_t start, Json sets) {
    return Json{{"id", id},
                {"sportTypeId", 64},
                {"startTime", start},
                {"endTime", start + 120000},
                {"calories", 30},
                {"manual", true},
                {"extData", {{"fitness", {{"sets", std::move(sets)}}}}}};
}

inline void addBuiltInCalls(FakeWebService& service) {
    // First: its "/users/me" must come before the accounts' "/users/*".
    addRecordCalls(service);
    addAccountCalls(service);
    addSyncCalls(service);
    addSessionUploadCalls(service);
    addLeaderboardCalls(service);
}

} // namespace fakews
