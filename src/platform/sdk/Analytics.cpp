#include "sdk/Analytics.h"

#include "core/Config.h"
#include "core/Crypto.h"
#include "core/Date.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Json.h"
#include "core/Log.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>

namespace sdk {

namespace {
constexpr char kAnalyticsLog[] = "Analytics";
} // namespace

struct Analytics::State {
    mutable std::mutex mutex;
    std::string apiKey;
    bool started = false;
    std::string sessionId = core::uuidString();
    std::optional<std::string> collectorURL;
    bool collectorFromConfig = true;
    bool secureTransport = true;
    bool reportsOnClose = true;
    bool warnedInsecure = false;
    std::shared_ptr<core::DispatchQueue> queue = core::DispatchQueue::createSerial("sdk.analytics");
    std::atomic<size_t> delivered{0};
    std::atomic<size_t> failed{0};

    // Records for the collector, oldest first; the worker takes them from the front.
    std::deque<std::string> outbox;
    bool drainScheduled = false;
    // The answer that holds the records back, logged once while it lasts.
    std::optional<int> heldBy;
};

namespace {

enum class PostOutcome { Delivered, GivenUp, Held };

PostOutcome postRecord(const std::string& url, const std::string& key, const std::string& body, int& status) {
    net::Request request(url);
    request.method = "POST";
    request.body = body;
    request.timeoutInterval = 20.0;
    request.setHeader("Content-Type", "application/json");
    request.setHeader(Analytics::kKeyHeader, key);
    // The key goes to the collector only.
    request.redirects = net::Redirects::SameOrigin;
    for (int attempt = 1; attempt <= Analytics::kMaxAttempts; ++attempt) {
        net::Result result = net::sendSynchronousRequest(request);
        status = result.response ? result.response->statusCode : 0;
        if (status >= 200 && status < 300) return PostOutcome::Delivered;
        // The collector is there and says no (the key, the address): trying again now would
        // get the same answer.
        if (status > 0 && status < 500) return PostOutcome::Held;
    }
    return PostOutcome::GivenUp;
}

// On the worker: posts the outbox's records in order until it is empty or the collector
// holds them back.
void drainOutbox(Analytics::State& state, const std::string& url, const std::string& key) {
    while (true) {
        std::string body;
        {
            std::lock_guard lock(state.mutex);
            state.drainScheduled = false;
            if (state.outbox.empty()) return;
            body = state.outbox.front();
        }
        int status = 0;
        const PostOutcome outcome = postRecord(url, key, body, status);
        std::lock_guard lock(state.mutex);
        if (outcome == PostOutcome::Held) {
            if (state.heldBy != status)
                core::logWarning(kAnalyticsLog,
                                 "the collector answered %d; %d records are kept for a later try", status,
                                 static_cast<int>(state.outbox.size()));
            state.heldBy = status;
            return;
        }
        state.heldBy.reset();
        if (!state.outbox.empty() && state.outbox.front() == body) state.outbox.pop_front();
        if (outcome == PostOutcome::Delivered) {
            ++state.delivered;
        } else {
            ++state.failed;
            core::logWarning(kAnalyticsLog, "record given up after %d attempts", Analytics::kMaxAttempts);
        }
    }
}

// Appends a line to the owner-only file; past the size limit the oldest lines go.
bool appendLine(const std::string& path, const std::string& line) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) core::FileSystem::createDirectories(path.substr(0, slash));
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A file from an earlier version may have been readable by others.
    ::fchmod(fd, 0600);
    const std::string text = line + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) return false;
    if (sized && static_cast<size_t>(info.st_size) > Analytics::kMaxFileBytes) {
        // Down to three quarters, so that the next records do not each rewrite the file.
        const auto all = core::FileSystem::readFile(path);
        if (!all) return true;
        size_t start = 0;
        while (all->size() - start > Analytics::kMaxFileBytes / 4 * 3) {
            const size_t end = all->find('\n', start);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (!core::FileSystem::writeAtomically(path, std::string_view(*all).substr(start), 0600))
            core::logWarning(kAnalyticsLog, "could not drop the oldest records of %@", path);
    }
    return true;
}

} // namespace

Analytics& Analytics::shared() {
    static Analytics* analytics = new Analytics(); // lives until the process ends
    return *analytics;
}

Analytics::Analytics()
    : _state(std::make_shared<State>()) {}

Analytics::~Analytics() = default;

void Analytics::startSession(const std::string& apiKey) {
    bool fromConfig;
    {
        std::lock_guard lock(_state->mutex);
        fromConfig = _state->collectorFromConfig;
    }
    std::optional<std::string> configured;
    if (fromConfig)
        configured = core::Config::shared().required(kCollectorConfigKey, "Posting analytics records is off");
    std::lock_guard lock(_state->mutex);
    _state->apiKey = apiKey;
    _state->started = true;
    _state->sessionId = core::uuidString();
    if (_state->collectorFromConfig) _state->collectorURL = configured;
}

bool Analytics::isSessionStarted() const {
    std::lock_guard lock(_state->mutex);
    return _state->started;
}

void Analytics::setCollectorURL(std::optional<std::string> url) {
    std::lock_guard lock(_state->mutex);
    _state->collectorURL = url && !url->empty() ? std::move(url) : std::nullopt;
    _state->collectorFromConfig = false;
}

void Analytics::setSecureTransportEnabled(bool enabled) {
    std::lock_guard lock(_state->mutex);
    _state->secureTransport = enabled;
}

bool Analytics::isSecureTransportEnabled() const {
    std::lock_guard lock(_state->mutex);
    return _state->secureTransport;
}

void Analytics::setSessionReportsOnCloseEnabled(bool enabled) {
    std::lock_guard lock(_state->mutex);
    _state->reportsOnClose = enabled;
}

bool Analytics::isSessionReportsOnCloseEnabled() const {
    std::lock_guard lock(_state->mutex);
    return _state->reportsOnClose;
}

void Analytics::logEvent(const std::string& name) {
    record("event", name, std::nullopt);
}

void Analytics::logEvent(const std::string& name, const core::Dictionary& parameters) {
    record("event", name, parameters);
}

void Analytics::logPageView() {
    record("pageView", "", std::nullopt);
}

std::string Analytics::filePath() {
    return core::FileSystem::join(core::Folders::applicationSupportDirectory(), kFileName);
}

void Analytics::record(const char* type, const std::string& name,
                       const std::optional<core::Dictionary>& parameters) {
    core::Dictionary entry{{"type", type}, {"time", core::Date::now().timeIntervalSince1970()}};
    if (!name.empty()) entry["name"] = name;
    if (parameters) entry["parameters"] = *parameters;

    std::lock_guard lock(_state->mutex);
    entry["session"] = _state->sessionId;
    const std::string line = core::Json::serialize(entry);
    // Under the lock, so that lines from several threads neither interleave nor change order.
    if (!appendLine(filePath(), line)) core::logWarning(kAnalyticsLog, "could not write %@", filePath());

    if (!_state->started || _state->apiKey.empty() || !_state->collectorURL) return;
    if (_state->secureTransport && !net::isSecureOrLocal(*_state->collectorURL)) {
        if (_state->collectorFromConfig)
            core::Config::shared().reportRefused(kCollectorConfigKey, "Posting analytics records is off",
                                                 "must be an https address (or http to this machine) without "
                                                 "a user name or password");
        else if (!_state->warnedInsecure)
            core::logWarning(kAnalyticsLog, "collector is not https; records are not posted");
        _state->warnedInsecure = true;
        return;
    }
    _state->outbox.push_back(line);
    while (_state->outbox.size() > kMaxHeldRecords) {
        _state->outbox.pop_front();
        ++_state->failed;
    }
    if (_state->drainScheduled) return;
    _state->drainScheduled = true;
    _state->queue->async([state = _state, url = *_state->collectorURL, key = _state->apiKey] {
        drainOutbox(*state, url, key);
    });
}

void Analytics::flush() {
    _state->queue->sync([] {});
}

size_t Analytics::deliveredCount() const {
    return _state->delivered.load();
}

size_t Analytics::failedCount() const {
    return _state->failed.load();
}

size_t Analytics::heldCount() const {
    std::lock_guard lock(_state->mutex);
    return _state->outbox.size();
}

void Analytics::resetForTesting() {
    flush();
    std::lock_guard lock(_state->mutex);
    _state->apiKey.clear();
    _state->started = false;
    _state->sessionId = core::uuidString();
    _state->collectorURL.reset();
    _state->collectorFromConfig = true;
    _state->secureTransport = true;
    _state->reportsOnClose = true;
    _state->warnedInsecure = false;
    _state->delivered = 0;
    _state->failed = 0;
    _state->outbox.clear();
    _state->heldBy.reset();
}

} // namespace sdk
