/*
 * Posts small JSON reports to an optional collector, in the background, so that callers do not
 * wait for the network. The address is settled at construction, and a tracker without one accepts
 * every call but sends nothing. The setters store values that post() copies into each report, so
 * they have to run before the report they should appear in. Each report then becomes a job on a
 * serial queue, where it is sent in order and ends as either delivered or failed. flush() waits
 * for the jobs queued so far.
 */
#include "sdk/AttributionTracker.h"

#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Json.h"
#include "core/Log.h"
#include "net/Error.h"
#include "net/SecureURL.h"
#include "net/URLConnection.h"
#include "sdk/internal/UrlText.h"

#include <atomic>
#include <mutex>

namespace sdk {

// Shared by the tracker and its queued jobs. The constructor alone sets collectorURL and queue, so
// they are read without the lock; the mutex guards the four report fields, and the counters are
// atomic because the worker raises them while callers read them.
struct AttributionTracker::State {
    std::optional<std::string> collectorURL;
    std::shared_ptr<core::DispatchQueue> queue;
    mutable std::mutex mutex;
    std::string urlScheme;
    std::string clientKey;
    std::string storeIdentifier;
    bool upgrade = false;
    std::atomic<size_t> delivered{0};
    std::atomic<size_t> failed{0};
};

namespace {

// Sends one report, trying again after a transport failure or a server error. Only a 2xx
// answer delivers it; a report the collector refuses (4xx) is not sent again, as it would be
// refused again, and counts as failed.
void deliverAttribution(AttributionTracker::State& state, const std::string& body) {
    net::Request request(*state.collectorURL);
    request.method = "POST";
    request.body = body;
    request.timeoutInterval = 20.0;
    request.setHeader("Content-Type", "application/json");
    // The body holds the client key, which a redirect must not carry to another origin.
    request.redirects = net::Redirects::SameOrigin;
    // Attempts follow each other without a pause, and later reports wait behind them on the serial
    // queue.
    for (int attempt = 1; attempt <= AttributionTracker::kMaxAttempts; ++attempt) {
        net::Result result = net::sendSynchronousRequest(request);
        // Status 0 means no answer: like a 503, it passes both tests below and leads to the next
        // attempt.
        int status = result.response ? result.response->statusCode : 0;
        // A 401 with an authentication challenge comes back as a cancelled authentication (no
        // credentials are ever offered): the collector refused the report all the same.
        if (!result.response && result.error && result.error->code == net::kErrorUserCancelledAuthentication)
            status = 401;
        if (status >= 200 && status < 300) {
            ++state.delivered;
            return;
        }
        // Takes in every other answer below 500, so a 302 that comes back as the result also fails
        // at once.
        if (status > 0 && status < 500) {
            ++state.failed;
            core::logWarning("Attribution", "report refused by the collector (HTTP %d)", status);
            return;
        }
    }
    ++state.failed;
    core::logWarning("Attribution", "report given up after %d attempts", AttributionTracker::kMaxAttempts);
}

} // namespace

std::shared_ptr<AttributionTracker> AttributionTracker::create() {
    const core::Config& config = core::Config::shared();
    std::string url = config.string(kCollectorConfigKey);
    // The reports carry the client key: https only, or a collector on this machine.
    if (!url.empty() && !net::isSecureOrLocal(url)) {
        config.reportRefused(kCollectorConfigKey, "Install attribution reports are off",
                             "must be an https address (or http to this machine) without a user name or "
                             "password");
        // A refused address leaves a working tracker without a collector, not an error for the
        // caller.
        url.clear();
    }
    return createWithCollector(url.empty() ? std::nullopt : std::optional<std::string>(url));
}

// Uses the address as given; create() is where it is checked.
std::shared_ptr<AttributionTracker>
AttributionTracker::createWithCollector(std::optional<std::string> collectorURL) {
    return std::shared_ptr<AttributionTracker>(new AttributionTracker(std::move(collectorURL)));
}

AttributionTracker::AttributionTracker(std::optional<std::string> collectorURL)
    : _state(std::make_shared<State>()) {
    // Empty text counts as no collector. The queue exists exactly when the address does: post()
    // tests only the queue, and deliverAttribution() relies on that when it dereferences the
    // address.
    if (collectorURL && !collectorURL->empty()) {
        _state->collectorURL = std::move(collectorURL);
        _state->queue = core::DispatchQueue::createSerial("sdk.attribution");
    }
}

// Reports already queued keep the state alive and are still delivered.
AttributionTracker::~AttributionTracker() = default;

void AttributionTracker::setURLScheme(std::string scheme) {
    std::lock_guard lock(_state->mutex);
    _state->urlScheme = std::move(scheme);
}

std::string AttributionTracker::urlScheme() const {
    std::lock_guard lock(_state->mutex);
    return _state->urlScheme;
}

void AttributionTracker::setClientKey(std::string key) {
    std::lock_guard lock(_state->mutex);
    _state->clientKey = std::move(key);
}

void AttributionTracker::setStoreIdentifier(std::string identifier) {
    std::lock_guard lock(_state->mutex);
    _state->storeIdentifier = std::move(identifier);
}

void AttributionTracker::setUpgrade(bool upgrade) {
    std::lock_guard lock(_state->mutex);
    _state->upgrade = upgrade;
}

bool AttributionTracker::isUpgrade() const {
    std::lock_guard lock(_state->mutex);
    return _state->upgrade;
}

bool AttributionTracker::hasCollector() const {
    return _state->collectorURL.has_value();
}

void AttributionTracker::reportAppOpen() {
    post("AppOpen", {});
}

void AttributionTracker::sendEvent(const std::string& name, const std::string& data) {
    post(name, data);
}

bool AttributionTracker::handleOpenURL(const std::string& url) {
    return internal::hasURLScheme(url, urlScheme());
}

void AttributionTracker::post(const std::string& event, const std::string& data) {
    // Without a collector the report is dropped and neither counter changes.
    if (!_state->queue) return;
    core::Dictionary report{{"event", event}, {"data", data}};
    {
        std::lock_guard lock(_state->mutex);
        report["urlScheme"] = _state->urlScheme;
        report["clientKey"] = _state->clientKey;
        report["storeIdentifier"] = _state->storeIdentifier;
        report["upgrade"] = _state->upgrade;
    }
    // The body is serialized here, not on the worker: setUpgrade(true) called after
    // reportAppOpen() leaves that report with the earlier value.
    _state->queue->async(
        [state = _state, body = core::Json::serialize(report)] { deliverAttribution(*state, body); });
}

void AttributionTracker::flush() {
    // The empty block runs only after the reports queued before it, retries included.
    if (_state->queue) _state->queue->sync([] {});
}

// Reports still queued or being sent are in neither count, so totals are settled only after
// flush().
size_t AttributionTracker::deliveredCount() const {
    return _state->delivered.load();
}

size_t AttributionTracker::failedCount() const {
    return _state->failed.load();
}

} // namespace sdk
