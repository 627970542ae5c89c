#pragma once
#include <map>
#include <memory>
#include <string>

namespace sdk {
class AttributionTracker;
}

// The application's side of install attribution: sets up the attribution tracker once per
// process (URL scheme "ad.<bundle identifier>", client key and store identifier from the
// configuration keys "attribution.clientKey" and "attribution.storeIdentifier", whether this
// launch upgrades an earlier installation), reports opens and named events, and claims the
// attribution deep links among the URLs that open the application.
//
// With tracking off there is no default handler; callers go through defaultHandler() and do
// nothing when it is none.
class ZVAdXHandler {
public:
    static constexpr char kLaunchMarkerDefaultsKey[] = "launchMarker";
    // A settings value of earlier versions: its presence tells an upgrade.
    static constexpr char kIsMetricDefaultsKey[] = "isMetric";
    static constexpr char kDeepLinkQueryKey[] = "ADXID";

    // True: a new handler becomes the default one; false: the default is dropped.
    static void enableTracking(bool enabled);
    static std::shared_ptr<ZVAdXHandler> defaultHandler();

    // A handler on its own tracker (the default handler makes one from the configuration).
    explicit ZVAdXHandler(std::shared_ptr<sdk::AttributionTracker> tracker);
    ZVAdXHandler();

    void reportAppOpen();
    void sendEvent(const std::string& event);
    void sendEventWithData(const std::string& event, const std::string& data);
    // A URL whose query holds "ADXID" is reported as "DeepLinkLaunch" with that value and
    // answered as the tracker handles it; any other URL is not claimed.
    bool handleOpenUrl(const std::string& url);
    // "a=1&b=x+y%20z" -> {a: "1", b: "x y z"}. Each part is split at its first "="; a part
    // without one is skipped, and so is a pair whose value holds a bad percent escape or does
    // not decode to UTF-8. A later equal key replaces an earlier one.
    static std::map<std::string, std::string> parseQueryString(const std::string& query);

    const std::shared_ptr<sdk::AttributionTracker>& tracker() const { return _tracker; }

private:
    std::shared_ptr<sdk::AttributionTracker> _tracker;
};
