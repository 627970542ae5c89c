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

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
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
};

namespace {

void deliver(Analytics::State& state, const std::string& url, const std::string& key,
             const std::string& body) {
    net::Request request(url);
    request.method = "POST";
    request.body = body;
    request.timeoutInterval = 20.0;
    request.setHeader("Content-Type", "application/json");
    request.setHeader(Analytics::kKeyHeader, key);
    for (int attempt = 1; attempt <= Analytics::kMaxAttempts; ++attempt) {
        net::Result result = net::sendSynchronousRequest(request);
        if (result.response && result.response->statusCode < 500) {
            ++state.delivered;
            return;
        }
    }
    ++state.failed;
    core::logWarning(kAnalyticsLog, "record given up after %d attempts", Analytics::kMaxAttempts);
}

bool appendLine(const std::string& path, const std::string& line) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) core::FileSystem::createDirectories(path.substr(0, slash));
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return false;
    const bool written =
        std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF;
    return std::fclose(file) == 0 && written;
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
        if (!_state->warnedInsecure)
            core::logWarning(kAnalyticsLog, "collector is not https; records are not posted");
        _state->warnedInsecure = true;
        return;
    }
    _state->queue->async([state = _state, url = *_state->collectorURL, key = _state->apiKey, line] {
        deliver(*state, url, key, line);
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
}

} // namespace sdk
