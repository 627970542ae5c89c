#include "net/Transfer.h"

#include "net/Reachability.h"
#include "net/RequestLimits.h"
#include "net/SecureURL.h"

#include "core/Format.h"
#include "core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>

namespace net {

namespace {

// A transfer's bounds as it goes on, across its redirects.
struct Pace {
    explicit Pace(const TransferBounds& b)
        : bounds(b) {}

    TransferBounds bounds;
    // Taken once: the whole transfer, redirects included, is measured on one clock.
    RequestLimitClock clock = RequestLimitClock::current();
    double start = clock.now();
    double windowStart = start;
    // Bytes moved by the exchanges before this one, and by all of them when the window began.
    int64_t bytesBefore = 0;
    int64_t bytesAtWindowStart = 0;

    // The error of a bound overrun by now, when `moved` bytes went both ways in the exchange
    // under way; otherwise none, and `nextCheck` is lowered to the seconds until a bound may
    // be overrun.
    std::optional<Error> overrun(double now, int64_t moved, double& nextCheck) {
        if (bounds.deadline > 0) {
            const double left = start + bounds.deadline - now;
            if (left <= 0) {
                Error error = makeError(kErrorTimedOut);
                error.description = core::format(
                    "The answer did not come within the %g seconds this request may take.", bounds.deadline);
                return error;
            }
            nextCheck = std::min(nextCheck, left);
        }
        if (bounds.minimumBytesPerSecond > 0 && bounds.window > 0) {
            double elapsed = now - windowStart;
            if (elapsed >= bounds.window) {
                const int64_t total = bytesBefore + moved;
                if (static_cast<double>(total - bytesAtWindowStart) <
                    static_cast<double>(bounds.minimumBytesPerSecond) * bounds.window) {
                    Error error = makeError(kErrorTimedOut);
                    error.description =
                        core::format("The answer came at less than %lld bytes a second over %g seconds.",
                                     static_cast<long long>(bounds.minimumBytesPerSecond), bounds.window);
                    return error;
                }
                windowStart = now;
                bytesAtWindowStart = total;
                elapsed = 0;
            }
            nextCheck = std::min(nextCheck, bounds.window - elapsed);
        }
        return std::nullopt;
    }

    // The earliest moment a bound on the whole may run out (infinity: it has none).
    double firstEnd() const {
        double end = std::numeric_limits<double>::infinity();
        if (bounds.deadline > 0) end = start + bounds.deadline;
        if (bounds.minimumBytesPerSecond > 0 && bounds.window > 0)
            end = std::min(end, windowStart + bounds.window);
        return end;
    }
};

struct TrustedAuthority {
    std::mutex mutex;
    std::string pem;
};
TrustedAuthority& trustedAuthority() {
    static TrustedAuthority authority;
    return authority;
}

void ensureCurlInitialized() {
    // curl_global_init is thread-safe in the libcurl versions we build against; the static
    // makes sure it runs once and is balanced at exit.
    struct Global {
        Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~Global() { curl_global_cleanup(); }
    };
    static Global global;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

int mapCurlCode(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return kErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: {
        // Without any network, name look-ups are the first thing to fail. A status forced for
        // the process is the one it goes by, the machine's interfaces are not asked then.
        const std::optional<NetworkStatus> forced = Reachability::simulatedStatus();
        const NetworkStatus status = forced ? *forced : Reachability::systemStatus();
        return status == NetworkStatus::NotReachable ? kErrorNotConnectedToInternet : kErrorCannotFindHost;
    }
    case CURLE_COULDNT_CONNECT:
        return kErrorCannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return kErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
        return kErrorHTTPTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return kErrorBadURL;
    case CURLE_BAD_CONTENT_ENCODING:
        return kErrorCannotDecodeContentData;
    case CURLE_WEIRD_SERVER_REPLY:
        return kErrorBadServerResponse;
    case CURLE_PEER_FAILED_VERIFICATION:
        return kErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return kErrorSecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return kErrorCancelled;
    default:
        return kErrorUnknown;
    }
}

// The exchanges on their way, by their multi handle, so that the application's end can cut
// them (endTransfersInFlight). Never destroyed: a worker may still be in an exchange at exit.
struct InFlight {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<CURLM*> exchanges;
    bool ending = false;
};
InFlight& inFlight() {
    static auto* exchanges = new InFlight;
    return *exchanges;
}
// Read by each exchange at every turn of its loop.
std::atomic<bool> transfersEnding{false};

// An exchange's place among those in flight, from its start to its end (its line said).
class InFlightEntry {
public:
    explicit InFlightEntry(CURLM* multi)
        : _multi(multi) {
        std::lock_guard lock(inFlight().mutex);
        _entered = !inFlight().ending;
        if (_entered) inFlight().exchanges.insert(_multi);
    }
    ~InFlightEntry() {
        if (!_entered) return;
        std::lock_guard lock(inFlight().mutex);
        inFlight().exchanges.erase(_multi);
        inFlight().changed.notify_all();
    }
    InFlightEntry(const InFlightEntry&) = delete;
    InFlightEntry& operator=(const InFlightEntry&) = delete;
    // False once the application has ended: the exchange is not begun.
    bool entered() const { return _entered; }

private:
    CURLM* _multi;
    bool _entered = false;
};

Error endedError() {
    Error error = makeError(kErrorCancelled);
    error.description = "The application ended before the answer came.";
    return error;
}

// Past this many redirects a request fails (kErrorHTTPTooManyRedirects).
constexpr int kMaxRedirects = 16;

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Transfer {
    Transfer(const Request& r, CancelToken& c, TransferHandlers& h, const RequestLimitClock& k)
        : request(r)
        , cancel(c)
        , handlers(h)
        , clock(k) {}

    const Request& request;
    CancelToken& cancel;
    TransferHandlers& handlers;
    const RequestLimitClock& clock;
    CURL* easy = nullptr;

    HeaderList currentHeaders;
    bool responded = false;
    std::optional<Error> abortError;
    Response head;
    // A redirect that is followed: its answer is not the result, and its body is not read
    // (the exchange ends at its first piece).
    std::optional<std::string> redirectTarget;
    long redirectStatus = 0;
    bool redirectBodyLeft = false;

    double lastActivity = clock.now();
    curl_off_t lastDownloaded = 0;
    curl_off_t lastUploaded = 0;
    // The answer's head has ended (its blank line came): from here on every byte counts as
    // activity, before it only whole header lines do (libcurl hands on no less).
    bool headEnded = false;

    // The error of the idle time-out (or of a connection not made within it), which says which
    // of the two waits ran out.
    Error idleTimeoutError(double timeout) const {
        Error error = makeError(kErrorTimedOut);
        error.description =
            headEnded
                ? core::format("Nothing more came for the %g seconds this request waits between bytes.",
                               timeout)
                : core::format("No answer came within the %g seconds this request waits for one.", timeout);
        return error;
    }

    // Decides, once per answer, whether it is a redirect to follow or the final response;
    // builds the head of the final one and hands it on. False stops the transfer.
    bool deliverHead() {
        if (responded) return !abortError;
        responded = true;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (const std::string* location = findHeader(currentHeaders, "Location");
            location && isRedirectStatus(status)) {
            auto target = resolveLocation(request.url, *location);
            if (target && followsRedirect(request.url, *target, request.redirects)) {
                redirectTarget = std::move(target);
                redirectStatus = status;
                return true;
            }
        }
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        head.statusCode = static_cast<int>(status);
        head.headers = currentHeaders;
        head.url = effective ? effective : request.url;
        head.expectedContentLength = length >= 0 ? static_cast<int64_t>(length) : -1;
        // A challenge we cannot answer: the platform reports it as a cancelled
        // authentication rather than as a 401 answer.
        if (head.statusCode == 401 && head.header("WWW-Authenticate")) {
            abortError = makeError(kErrorUserCancelledAuthentication);
            return false;
        }
        if (handlers.onResponse) handlers.onResponse(head);
        return true;
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t length = size * count;
        t->lastActivity = t->clock.now();
        std::string_view line = trim(std::string_view(buffer, length));
        if (line.substr(0, 5) == "HTTP/") {
            t->currentHeaders.clear();
            t->headEnded = false;
        } else if (line.empty()) {
            t->headEnded = true;
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t->currentHeaders.emplace_back(std::string(trim(line.substr(0, colon))),
                                           std::string(trim(line.substr(colon + 1))));
        }
        return length;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t length = size * count;
        t->lastActivity = t->clock.now();
        if (!t->deliverHead()) return 0;
        if (t->redirectTarget) {
            // However large it would unpack, the body of a followed redirect is nobody's.
            t->redirectBodyLeft = true;
            return 0;
        }
        if (t->handlers.onData && !t->handlers.onData(std::string_view(data, length))) {
            t->abortError = makeError(kErrorCancelled);
            return 0;
        }
        return length;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto* t = static_cast<Transfer*>(user);
        if (downloaded != t->lastDownloaded || uploaded != t->lastUploaded) {
            t->lastDownloaded = downloaded;
            t->lastUploaded = uploaded;
            t->lastActivity = t->clock.now();
        }
        return t->cancel.isCancelled() ? 1 : 0;
    }
};

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

double idleTimeout(const Request& request) {
    return requestIdleTimeout(request.timeoutInterval > 0 && std::isfinite(request.timeoutInterval)
                                  ? request.timeoutInterval
                                  : 60.0);
}

TransferBounds TransferBounds::wholeAnswer(const Request& request) {
    TransferBounds bounds;
    bounds.deadline = kRequestLengthInTimeoutIntervals * idleTimeout(request);
    return bounds;
}

TransferBounds TransferBounds::stream(const Request& request) {
    TransferBounds bounds;
    bounds.minimumBytesPerSecond = kMinimumDownloadBytesPerSecond;
    bounds.window = kRequestLengthInTimeoutIntervals * idleTimeout(request);
    return bounds;
}

std::string addressForLog(std::string_view url) {
    const std::optional<ParsedURL> parsed = parseURL(url);
    if (!parsed) return "an unreadable address";
    std::string address = parsed->scheme + "://" + parsed->host;
    const bool defaultPort = (parsed->scheme == "http" && parsed->port == 80) ||
                             (parsed->scheme == "https" && parsed->port == 443);
    if (!defaultPort && parsed->port > 0) address += ":" + std::to_string(parsed->port);
    // The path: from the first "/" after the authority up to a query or fragment.
    const size_t schemeEnd = url.find("://");
    const size_t authorityEnd = schemeEnd == std::string_view::npos ? std::string_view::npos
                                                                    : url.find_first_of("/?#", schemeEnd + 3);
    if (authorityEnd != std::string_view::npos && url[authorityEnd] == '/')
        address += url.substr(authorityEnd, url.find_first_of("?#", authorityEnd) - authorityEnd);
    return address;
}

Error makeError(int code) {
    Error e;
    e.code = code;
    switch (code) {
    case kErrorCancelled:
        e.description = "cancelled";
        break;
    case kErrorBadURL:
        e.description = "bad URL";
        break;
    case kErrorTimedOut:
        e.description = "The request timed out.";
        break;
    case kErrorUnsupportedURL:
        e.description = "unsupported URL";
        break;
    case kErrorCannotFindHost:
        e.description = "A server with the specified hostname could not be found.";
        break;
    case kErrorCannotConnectToHost:
        e.description = "Could not connect to the server.";
        break;
    case kErrorNetworkConnectionLost:
        e.description = "The network connection was lost.";
        break;
    case kErrorHTTPTooManyRedirects:
        e.description = "too many HTTP redirects";
        break;
    case kErrorNotConnectedToInternet:
        e.description = "The Internet connection appears to be offline.";
        break;
    case kErrorBadServerResponse:
        e.description = "bad server response";
        break;
    case kErrorUserCancelledAuthentication:
        e.description = "The operation couldn't be completed. (authentication challenge cancelled)";
        break;
    case kErrorCannotDecodeContentData:
        e.description = "cannot decode content data";
        break;
    case kErrorDataLengthExceedsMaximum:
        e.description = "The answer is larger than this request takes.";
        break;
    case kErrorRequiresSecureConnection:
        e.description = "The resource could not be loaded because a secure connection is required.";
        break;
    case kErrorSecureConnectionFailed:
        e.description = "An SSL error has occurred and a secure connection to the server cannot be made.";
        break;
    case kErrorServerCertificateUntrusted:
        e.description = "The certificate for this server is invalid.";
        break;
    default:
        e.description = "unknown error";
        break;
    }
    return e;
}

void endTransfersInFlight(std::chrono::steady_clock::duration within) {
    InFlight& f = inFlight();
    std::unique_lock lock(f.mutex);
    f.ending = true;
    transfersEnding.store(true);
    for (CURLM* multi : f.exchanges)
        curl_multi_wakeup(multi);
    f.changed.wait_for(lock, within, [&f] { return f.exchanges.empty(); });
}

void setTrustedCertificateAuthorityForTesting(std::string pem) {
    std::lock_guard lock(trustedAuthority().mutex);
    trustedAuthority().pem = std::move(pem);
}

void CancelToken::cancel() {
    std::lock_guard lock(_mutex);
    _cancelled = true;
    if (_wakeTarget) curl_multi_wakeup(static_cast<CURLM*>(_wakeTarget));
}

bool CancelToken::isCancelled() const {
    std::lock_guard lock(_mutex);
    return _cancelled;
}

bool TransferAccess::attach(CancelToken& token, void* target) {
    std::lock_guard lock(token._mutex);
    if (token._cancelled) return false;
    token._wakeTarget = target;
    return true;
}

void TransferAccess::detach(CancelToken& token) {
    std::lock_guard lock(token._mutex);
    token._wakeTarget = nullptr;
}

namespace {

// Where a followed redirect leads, and how the request goes on there.
struct RedirectStep {
    std::optional<std::string> target;
    long status = 0;
};

// One exchange: the request to its answer, without following redirects itself.
TransferOutcome runExchange(const Request& request, CancelToken& cancel, TransferHandlers& handlers,
                            Pace& pace, RedirectStep& redirect) {
    TransferOutcome outcome;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
    if (!easy || !multi) {
        outcome.error = makeError(kErrorUnknown);
        return outcome;
    }

    Transfer t(request, cancel, handlers, pace.clock);
    t.easy = easy.get();
    const double timeout = idleTimeout(request);

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Plain http is allowed only because it stays on this machine: a proxy from the environment
    // (http_proxy, ALL_PROXY) would read it in clear and reach its own machine instead. https
    // goes through a proxy as configured, encrypted end to end with the certificate checked.
    if (const auto parsed = parseURL(request.url);
        parsed && parsed->scheme == "http" && isLoopbackHost(*parsed))
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    // Redirects are followed here, one exchange each, so that each one is judged by the
    // request's policy before anything is sent again.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A name look-up that hangs is left to finish on its own when the transfer ends (its time
    // limit passed, or it was cancelled): libcurl would otherwise wait for its resolver thread,
    // however long the system's resolver takes.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string authority;
    {
        std::lock_guard lock(trustedAuthority().mutex);
        authority = trustedAuthority().pem;
    }
    if (!authority.empty()) {
        curl_blob blob{authority.data(), authority.size(), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000)));
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    if (request.method == "GET" || request.method.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST" || !request.body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    auto append = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headerList.get(), line.c_str());
        if (next) {
            (void)headerList.release();
            headerList.reset(next);
        }
    };
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // No 100-continue round trip before bodies.
    if (!request.header("Expect")) append("Expect:");
    // A request without a body describes no content: libcurl would announce a form for an
    // empty POST ("Name:" takes its own header away).
    if (request.body.empty() && !request.header("Content-Type")) append("Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());

    // Left last (its line said) and before the handle is cleaned up: the end may wake it until then.
    const InFlightEntry entry(multi.get());
    if (!entry.entered()) {
        outcome.error = makeError(kErrorCancelled);
        return outcome;
    }
    curl_multi_add_handle(multi.get(), e);
    if (!TransferAccess::attach(cancel, multi.get())) {
        curl_multi_remove_handle(multi.get(), e);
        outcome.error = makeError(kErrorCancelled);
        return outcome;
    }

    int running = 1;
    bool failedMulti = false;
    while (true) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            failedMulti = true;
            break;
        }
        if (!running || t.abortError) break;
        if (cancel.isCancelled()) {
            t.abortError = makeError(kErrorCancelled);
            break;
        }
        if (transfersEnding.load()) {
            // Said as a time limit is: the try ends here without its answer, and the log tells so.
            t.abortError = endedError();
            core::logWarning("net", "%@: %@", addressForLog(request.url), t.abortError->description);
            break;
        }
        const double now = pace.clock.now();
        const double idle = now - t.lastActivity;
        double nextCheck = timeout - idle;
        // A worker that wakes late (a busy machine) can find both the idle time-out and a bound
        // on the whole past: the one that ran out first is said.
        const bool idledFirst = idle >= timeout && t.lastActivity + timeout < pace.firstEnd();
        std::optional<Error> overrun;
        if (!idledFirst)
            overrun = pace.overrun(now, static_cast<int64_t>(t.lastDownloaded + t.lastUploaded), nextCheck);
        if (overrun) {
            core::logWarning("net", "%@: %@", addressForLog(request.url), overrun->description);
            t.abortError = std::move(overrun);
            break;
        }
        if (idle >= timeout) {
            t.abortError = t.idleTimeoutError(timeout);
            core::logWarning("net", "%@: %@", addressForLog(request.url), t.abortError->description);
            break;
        }
        // On a test's manual clock time moves in steps made elsewhere: look again soon.
        auto left = static_cast<long long>(std::ceil(nextCheck * 1000));
        int waitMs = static_cast<int>(std::clamp<long long>(left + 1, 1, pace.clock.isManual() ? 10 : 1000));
        curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr);
    }

    CURLcode result = CURLE_OK;
    if (!running) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE) result = msg->data.result;
        }
    }
    TransferAccess::detach(cancel);
    curl_multi_remove_handle(multi.get(), e);
    pace.bytesBefore += static_cast<int64_t>(t.lastDownloaded + t.lastUploaded);

    if (t.abortError) {
        outcome.error = t.abortError;
    } else if (t.redirectBodyLeft) {
        redirect.target = std::move(t.redirectTarget);
        redirect.status = t.redirectStatus;
    } else if (failedMulti) {
        outcome.error = makeError(kErrorUnknown);
    } else if (result == CURLE_OPERATION_TIMEDOUT && !cancel.isCancelled()) {
        // The one time limit libcurl keeps itself: connecting, bounded by the idle time-out.
        outcome.error = t.idleTimeoutError(timeout);
        core::logWarning("net", "%@: %@", addressForLog(request.url), outcome.error->description);
    } else if (result != CURLE_OK) {
        outcome.error = makeError(cancel.isCancelled() ? kErrorCancelled : mapCurlCode(result));
    } else if (!t.deliverHead()) {
        outcome.error = t.abortError ? *t.abortError : makeError(kErrorUnknown);
    } else if (t.redirectTarget) {
        redirect.target = std::move(t.redirectTarget);
        redirect.status = t.redirectStatus;
    } else {
        outcome.head = std::move(t.head);
    }
    if (outcome.error) {
        // Once the connection stood (and, for https, its handshake was done) the request was on
        // its way: the server may have it although no answer came.
        curl_off_t pretransfer = 0;
        curl_easy_getinfo(e, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        outcome.error->afterSending = pretransfer > 0 || t.responded || t.lastUploaded > 0;
    }
    return outcome;
}

} // namespace

TransferOutcome runTransfer(const Request& request, CancelToken& cancel, TransferHandlers& handlers,
                            const TransferBounds& bounds) {
    if (Reachability::simulatedStatus() == NetworkStatus::NotReachable) {
        TransferOutcome outcome;
        outcome.error = makeError(kErrorNotConnectedToInternet);
        return outcome;
    }
    ensureCurlInitialized();
    Request current = request;
    Pace pace(bounds);
    for (int redirects = 0;; ++redirects) {
        RedirectStep step;
        TransferOutcome outcome = runExchange(current, cancel, handlers, pace, step);
        if (!step.target) return outcome;
        if (redirects >= kMaxRedirects) {
            outcome.error = makeError(kErrorHTTPTooManyRedirects);
            return outcome;
        }
        current = requestFollowingRedirect(current, *step.target, static_cast<int>(step.status));
    }
}

} // namespace net
