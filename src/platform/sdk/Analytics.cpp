#include "sdk/Analytics.h"

#include "core/Config.h"
#include "core/Crypto.h"
#include "core/DataFile.h"
#include "core/Date.h"
#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Json.h"
#include "core/Log.h"
#include "net/Error.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace sdk {

namespace {
constexpr char kAnalyticsLog[] = "Analytics";
} // namespace

namespace {

// A record on its way to the collector, with its line's SHA-1, by which the mark names it.
struct PendingRecord {
    std::string line;
    std::string digest;
};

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
    std::deque<PendingRecord> outbox;
    bool drainScheduled = false;
    // The answer that holds the records back, logged once while it lasts.
    std::optional<int> heldBy;
    // The waiting records as the mark beside the file names them (their SHA-1s), while one is
    // there.
    std::optional<std::vector<std::string>> marked;
    // The records file whose waiting records of earlier runs were taken into the outbox.
    std::string loadedFrom;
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
        // A 401 with an authentication challenge comes back as a cancelled authentication,
        // as no credentials are ever offered: it is the collector's refusal all the same.
        if (!result.response && result.error && result.error->code == net::kErrorUserCancelledAuthentication)
            status = 401;
        if (status >= 200 && status < 300) return PostOutcome::Delivered;
        // The collector is there and says no (the key, the address): trying again now would
        // get the same answer.
        if (status > 0 && status < 500) return PostOutcome::Held;
    }
    return PostOutcome::GivenUp;
}

// The mark beside the records file names each record still waiting for the collector, so
// that records a refusing collector holds back are sent after a restart too, and only those:
// {"sha1": [their lines' SHA-1s, oldest first]}. Records written meanwhile without a collector
// stay in the file only. No mark: nothing waits.
std::string markPath() {
    return Analytics::filePath() + Analytics::kMarkSuffix;
}

// Under the state's lock: the mark names the outbox's records, or goes with the last one.
void updateMark(Analytics::State& state) {
    const std::string path = markPath();
    if (state.outbox.empty()) {
        if (!state.marked) return;
        if (!core::FileSystem::removeItem(path) && errno != ENOENT)
            core::logWarning(kAnalyticsLog, "could not remove %@", path);
        state.marked.reset();
        return;
    }
    std::vector<std::string> digests;
    digests.reserve(state.outbox.size());
    for (const PendingRecord& pending : state.outbox)
        digests.push_back(pending.digest);
    if (state.marked == digests) return;
    core::Array named(digests.begin(), digests.end());
    const core::Dictionary mark{{"sha1", std::move(named)}};
    std::string reason;
    if (!core::FileSystem::writeAtomically(path, core::Json::serialize(mark), 0600, &reason)) {
        core::logWarning(kAnalyticsLog, "could not write %@: %@", path, reason);
        return;
    }
    state.marked = std::move(digests);
}

// The records of the file that the mark names, in the file's order (the newest
// kMaxHeldRecords of them). Nothing without a mark. Each named record is looked for after the
// one before it; one that is no longer in the file (trimming dropped it, or it was too large
// for the file) is left out, and so is every record the mark does not name.
std::deque<PendingRecord> waitingRecords(const std::string& filePath,
                                         std::optional<std::vector<std::string>>* markedDigests) {
    std::deque<PendingRecord> waiting;
    std::string reason;
    const auto markText =
        core::DataFile::read(filePath + Analytics::kMarkSuffix, Analytics::kMaxMarkBytes, &reason);
    if (!markText) {
        if (!reason.empty())
            core::logWarning(kAnalyticsLog, "ignoring %@: %@", filePath + Analytics::kMarkSuffix, reason);
        return waiting;
    }
    const auto mark = core::Json::parse(*markText);
    const core::Dictionary* fields = mark ? mark->asDictionary() : nullptr;
    const core::Array* named = nullptr;
    if (fields)
        if (auto it = fields->find("sha1"); it != fields->end()) named = it->second.asArray();
    std::vector<std::string> digests;
    if (named)
        for (const core::Value& entry : *named)
            if (const std::string* digest = entry.asString()) digests.push_back(*digest);
    // A mark that names nothing (an earlier version's, which named only the first record, or
    // a damaged one) is removed by the caller.
    *markedDigests = digests;
    if (digests.empty()) return waiting;
    const auto all = core::DataFile::read(filePath, Analytics::kMaxReadBytes, &reason);
    if (!all) {
        if (!reason.empty()) core::logWarning(kAnalyticsLog, "ignoring %@: %@", filePath, reason);
        return waiting;
    }
    // Where each line of the file starts and ends, and the lines of each digest.
    std::vector<std::pair<size_t, size_t>> lines;
    std::unordered_map<std::string, std::vector<size_t>> linesOf;
    for (size_t start = 0; start < all->size();) {
        size_t end = all->find('\n', start);
        if (end == std::string::npos) end = all->size();
        if (end > start) {
            linesOf[core::sha1Hex(std::string_view(*all).substr(start, end - start))].push_back(lines.size());
            lines.emplace_back(start, end);
        }
        start = end + 1;
    }
    size_t next = 0;
    for (const std::string& digest : digests) {
        const auto found = linesOf.find(digest);
        if (found == linesOf.end()) continue;
        const auto at = std::lower_bound(found->second.begin(), found->second.end(), next);
        if (at == found->second.end()) continue;
        const auto [start, end] = lines[*at];
        waiting.push_back({all->substr(start, end - start), digest});
        next = *at + 1;
    }
    while (waiting.size() > Analytics::kMaxHeldRecords)
        waiting.pop_front();
    return waiting;
}

// On the worker: posts the outbox's records in order until it is empty or the collector
// holds them back.
void drainOutbox(Analytics::State& state, const std::string& url, const std::string& key) {
    while (true) {
        std::string body;
        {
            std::lock_guard lock(state.mutex);
            state.drainScheduled = false;
            if (state.outbox.empty()) return updateMark(state);
            body = state.outbox.front().line;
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
            return updateMark(state);
        }
        state.heldBy.reset();
        if (!state.outbox.empty() && state.outbox.front().line == body) state.outbox.pop_front();
        if (outcome == PostOutcome::Delivered) {
            ++state.delivered;
        } else {
            ++state.failed;
            core::logWarning(kAnalyticsLog, "record given up after %d attempts", Analytics::kMaxAttempts);
        }
    }
}

// Keeps the newest records of `text` (whole lines) that fit into `budget` bytes. A record
// that alone is larger than the budget goes, and the older ones that fit stay: one record
// never empties the file.
std::string newestRecordsThatFit(std::string_view text, size_t budget) {
    // Each line with its newline: where it starts and how long it is.
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        lines.emplace_back(start, end - start);
        start = end;
    }
    size_t keptStart = text.size();
    size_t keptEnd = text.size();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto [start, length] = *it;
        if (keptStart == keptEnd && length > budget) {
            keptStart = keptEnd = start; // too large on its own: it goes, the older ones may stay
            continue;
        }
        if (keptEnd - start > budget) break;
        keptStart = start;
    }
    return std::string(text.substr(keptStart, keptEnd - keptStart));
}

// Appends a line to the owner-only file (a failure is logged); past the size limit the oldest
// lines go.
void appendLine(const std::string& path, const std::string& line) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) core::FileSystem::createDirectories(path.substr(0, slash));
    std::string reason;
    const int fd = core::DataFile::open(path, O_WRONLY | O_APPEND | O_CREAT, 0600, &reason);
    if (fd < 0) {
        core::logWarning(kAnalyticsLog, "could not write %@: %@", path, reason);
        return;
    }
    // A file from an earlier version may have been readable by others. It has no other name
    // (DataFile refuses to write one that has), so no other file changes with it.
    ::fchmod(fd, 0600);
    const std::string text = line + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        core::logWarning(kAnalyticsLog, "could not write %@", path);
        return;
    }
    if (sized && static_cast<uint64_t>(info.st_size) > Analytics::kMaxFileBytes) {
        // Down to three quarters, so that the next records do not each rewrite the file.
        const auto all = core::DataFile::read(path, Analytics::kMaxReadBytes, &reason);
        if (!all) {
            core::logWarning(kAnalyticsLog, "could not drop the oldest records of %@: %@", path, reason);
            return;
        }
        if (!core::FileSystem::writeAtomically(
                path, newestRecordsThatFit(*all, Analytics::kMaxFileBytes / 4 * 3), 0600, &reason))
            core::logWarning(kAnalyticsLog, "could not drop the oldest records of %@: %@", path, reason);
    }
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
    takeWaitingRecords();
}

void Analytics::takeWaitingRecords() {
    if (_state->apiKey.empty() || !_state->collectorURL) return;
    if (_state->secureTransport && !net::isSecureOrLocal(*_state->collectorURL)) return;
    const std::string path = filePath();
    if (_state->loadedFrom == path) return;
    _state->loadedFrom = path;
    std::optional<std::vector<std::string>> digests;
    std::deque<PendingRecord> waiting = waitingRecords(path, &digests);
    if (waiting.empty()) {
        // A mark whose records are no longer in the file (or that names none) names nothing.
        if (digests) core::FileSystem::removeItem(path + kMarkSuffix);
        return;
    }
    core::logInfo(kAnalyticsLog, "%d records of an earlier run wait for the collector",
                  static_cast<int>(waiting.size()));
    // Before anything of this session, in the file's order.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
        _state->outbox.push_front(std::move(*it));
    while (_state->outbox.size() > kMaxHeldRecords)
        _state->outbox.pop_front();
    // The mark is written anew once the outbox is held or sent.
    _state->marked = std::move(digests);
    if (_state->drainScheduled) return;
    _state->drainScheduled = true;
    _state->queue->async([state = _state, url = *_state->collectorURL, key = _state->apiKey] {
        drainOutbox(*state, url, key);
    });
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
    appendLine(filePath(), line);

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
    _state->outbox.push_back({line, core::sha1Hex(line)});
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
    _state->marked.reset();
    _state->loadedFrom.clear();
}

} // namespace sdk
