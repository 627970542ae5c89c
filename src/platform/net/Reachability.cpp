/*
 * Answers whether the machine has a usable network interface and tells started monitors when that
 * answer changes. The state sits in one process-wide registry behind one mutex: a forced status,
 * the last probe of the interfaces, and weak references to the monitors that listen. A forced
 * status hides the probe, and a probe is kept until refresh() replaces it. Both
 * setSimulatedStatus() and refresh() store their value, release the lock and then call
 * announceIfChanged(), which queues the notifications on the main run loop.
 */
#include "net/Reachability.h"

#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace net {

namespace {

struct Registry {
    std::mutex mutex;
    std::optional<NetworkStatus> simulated;
    std::optional<NetworkStatus> probed;
    std::vector<std::weak_ptr<Reachability>> notifying;
    NetworkStatus lastAnnounced = NetworkStatus::NotReachable;
    std::shared_ptr<core::Timer> poll; // main thread only
};

// How often the interfaces are looked at again while someone listens (wall clock only: under
// a manual clock the status changes only when a test sets it).
constexpr double kPollInterval = 5.0;

Registry& registry() {
    static Registry* r = new Registry; // never destroyed: monitors may outlive statics
    return *r;
}

// The first IPv4 or IPv6 interface that is up, running and not loopback settles it, and a cabled
// one also counts as ReachableViaWiFi. A failed getifaddrs() counts as no network.
NetworkStatus probeInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkStatus::NotReachable;
    NetworkStatus status = NetworkStatus::NotReachable;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = i->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            status = NetworkStatus::ReachableViaWiFi;
            break;
        }
    }
    freeifaddrs(list);
    return status;
}

// The caller holds r.mutex, since the first call may fill in the probe.
NetworkStatus currentStatusLocked(Registry& r) {
    if (r.simulated) return *r.simulated;
    if (!r.probed) r.probed = probeInterfaces();
    return *r.probed;
}

// Posts the change to every started monitor, on the main thread.
void announceIfChanged() {
    Registry& r = registry();
    std::vector<std::shared_ptr<Reachability>> targets;
    {
        // Strong references are collected under the lock and used after it: isNotifierRunning()
        // takes the same non-recursive mutex, and the captured pointer keeps a monitor alive until
        // its block has run.
        std::lock_guard lock(r.mutex);
        NetworkStatus now = currentStatusLocked(r);
        if (now == r.lastAnnounced) return;
        r.lastAnnounced = now;
        for (auto& weak : r.notifying) {
            if (auto monitor = weak.lock()) targets.push_back(std::move(monitor));
        }
    }
    for (auto& monitor : targets) {
        core::RunLoop::main().async([monitor] {
            // stopNotifier() may have run since the block was queued.
            if (!monitor->isNotifierRunning()) return;
            core::NotificationCenter::defaultCenter().post(kNetworkReachabilityChangedNotification,
                                                           monitor.get());
        });
    }
}

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return std::shared_ptr<Reachability>(new Reachability());
}

Reachability::~Reachability() = default;

NetworkStatus Reachability::currentReachabilityStatus() const {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return currentStatusLocked(r);
}

bool Reachability::startNotifier() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (_notifying) return true;
    _notifying = true;
    if (r.notifying.empty() ||
        std::all_of(r.notifying.begin(), r.notifying.end(), [](auto& w) { return w.expired(); })) {
        // With nobody listening before, the present status becomes the baseline. Otherwise a first
        // monitor started on a connected machine would hear of a change from the initial
        // NotReachable at the next refresh.
        r.lastAnnounced = currentStatusLocked(r);
    }
    std::erase_if(r.notifying, [](auto& w) { return w.expired(); });
    r.notifying.push_back(weak_from_this());
    if (!r.poll && !core::clock().isManual() && core::RunLoop::isMainThread()) {
        r.poll = core::RunLoop::main().scheduleTimer(kPollInterval, true, [](core::Timer&) { refresh(); });
    }
    return true;
}

void Reachability::stopNotifier() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    _notifying = false;
    std::erase_if(r.notifying, [this](auto& w) {
        auto p = w.lock();
        return !p || p.get() == this;
    });
    if (r.notifying.empty() && r.poll && core::RunLoop::isMainThread()) {
        r.poll->invalidate();
        r.poll.reset();
    }
}

bool Reachability::isNotifierRunning() const {
    std::lock_guard lock(registry().mutex);
    return _notifying;
}

// Passes over the forced status but shares the cached probe, so the answer can be as old as the
// last refresh().
NetworkStatus Reachability::systemStatus() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.probed) r.probed = probeInterfaces();
    return *r.probed;
}

void Reachability::setSimulatedStatus(std::optional<NetworkStatus> status) {
    {
        std::lock_guard lock(registry().mutex);
        registry().simulated = status;
    }
    announceIfChanged();
}

std::optional<NetworkStatus> Reachability::simulatedStatus() {
    std::lock_guard lock(registry().mutex);
    return registry().simulated;
}

void Reachability::refresh() {
    // Probing comes before the lock so that status readers don't wait for it.
    NetworkStatus probed = probeInterfaces();
    {
        std::lock_guard lock(registry().mutex);
        registry().probed = probed;
    }
    announceIfChanged();
}

} // namespace net
