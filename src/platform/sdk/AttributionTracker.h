#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

// Stand-in for the install-attribution kit. The tracker is set up with the application's
// URL scheme, client key, store identifier and whether this launch upgrades an earlier
// installation; it reports application opens and named events with a data text, and says
// whether an incoming URL was its own (one with its URL scheme).
//
// Every report goes as one JSON object, POSTed on a worker thread, to the collector named by
// the configuration key "attribution.collectorURL"; a transport failure or a 5xx answer is
// tried again, at most kMaxAttempts times in all. Without a collector the tracker reports
// nothing. Setters and reports may be called from any thread; reports keep their order.
class AttributionTracker {
public:
    static constexpr char kCollectorConfigKey[] = "attribution.collectorURL";
    static constexpr int kMaxAttempts = 3;

    // With the collector of the shared configuration.
    static std::shared_ptr<AttributionTracker> create();
    // With this collector (none: reports nothing).
    static std::shared_ptr<AttributionTracker> createWithCollector(std::optional<std::string> collectorURL);
    ~AttributionTracker();
    AttributionTracker(const AttributionTracker&) = delete;
    AttributionTracker& operator=(const AttributionTracker&) = delete;

    void setURLScheme(std::string scheme);
    std::string urlScheme() const;
    void setClientKey(std::string key);
    void setStoreIdentifier(std::string identifier);
    void setUpgrade(bool upgrade);
    bool isUpgrade() const;
    bool hasCollector() const;

    // Event "AppOpen".
    void reportAppOpen();
    void sendEvent(const std::string& name, const std::string& data = {});
    // True when the URL has the tracker's scheme (compared without regard to case).
    bool handleOpenURL(const std::string& url);

    // Waits until every report made so far was delivered or given up (tests, shutdown).
    void flush();
    // Reports the collector accepted (2xx, 3xx or 4xx: a 4xx is not tried again) and reports
    // given up after the last attempt.
    size_t deliveredCount() const;
    size_t failedCount() const;

    struct State;

private:
    explicit AttributionTracker(std::optional<std::string> collectorURL);
    void post(const std::string& event, const std::string& data);

    std::shared_ptr<State> _state;
};

} // namespace sdk
