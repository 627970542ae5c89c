#pragma once
#include "core/NotificationCenter.h"

#include <atomic>
#include <memory>

namespace net {
class Reachability;
}

inline constexpr char kNotifyInternetReachable[] = "kNotifyInternetReachable";
inline constexpr char kNotifyInternetNotReachable[] = "kNotifyInternetNotReachable";

// One process-wide answer to whether the internet can be reached, updated whenever the
// device's network situation changes. After every check it posts "kNotifyInternetReachable" or
// "kNotifyInternetNotReachable" (object: the module) on the default centre.
class InternetReachabilityModule : public std::enable_shared_from_this<InternetReachabilityModule> {
public:
    // Made on the first call (which starts the monitoring); the same module afterwards.
    static std::shared_ptr<InternetReachabilityModule> sharedInternetReachabilityModule();
    // A new module only while none exists (it then becomes the shared one); none afterwards,
    // so a second module cannot be made.
    static std::shared_ptr<InternetReachabilityModule> allocWithZone(void* zone = nullptr);
    // Copying yields the same module.
    std::shared_ptr<InternetReachabilityModule> copyWithZone(void* zone = nullptr);

    ~InternetReachabilityModule();

    // The last known state.
    bool isInternetReachable() const { return _isInternetReachable; }
    void setIsInternetReachable(bool reachable) { _isInternetReachable = reachable; }

    // The monitor of the general internet route.
    const std::shared_ptr<net::Reachability>& internetReach() const { return _internetReach; }

private:
    InternetReachabilityModule() = default;
    void init();
    void checkReachability(const void* monitor);

    std::shared_ptr<net::Reachability> _internetReach;
    std::atomic<bool> _isInternetReachable{false};
    core::Observation _observation;
};
