#pragma once
#include <memory>
#include <optional>

namespace net {

inline constexpr char kNetworkReachabilityChangedNotification[] = "kNetworkReachabilityChangedNotification";

enum class NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// Watches whether the internet route is up. Monitors whose notifier is started post
// "kNetworkReachabilityChangedNotification" (object: the monitor) on the main thread
// whenever the status changes.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    ~Reachability();

    NetworkStatus currentReachabilityStatus() const;
    bool isReachable() const { return currentReachabilityStatus() != NetworkStatus::NotReachable; }
    bool startNotifier();
    void stopNotifier();
    bool isNotifierRunning() const;

    // The status of the machine's interfaces (any non-loopback interface up and addressed).
    static NetworkStatus systemStatus();
    // Forces the status for the whole process (tests, the host's offline switch); none goes
    // back to the machine's own status. While forced to NotReachable, URL requests fail with
    // kErrorNotConnectedToInternet without contacting anything.
    static void setSimulatedStatus(std::optional<NetworkStatus> status);
    static std::optional<NetworkStatus> simulatedStatus();
    // Looks at the machine's interfaces again and notifies when the answer changed.
    static void refresh();

private:
    Reachability() = default;
    bool _notifying = false;
};

} // namespace net
