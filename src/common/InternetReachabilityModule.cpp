#include "common/InternetReachabilityModule.h"

#include "net/Reachability.h"

#include <mutex>

namespace {

std::recursive_mutex& classLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// The one module; set as soon as it is allocated, so that a call made while it starts (an
// observer of its first notification asking for it) finds it.
std::shared_ptr<InternetReachabilityModule>& sharedModule() {
    static auto* shared = new std::shared_ptr<InternetReachabilityModule>;
    return *shared;
}

} // namespace

std::shared_ptr<InternetReachabilityModule> InternetReachabilityModule::sharedInternetReachabilityModule() {
    std::lock_guard lock(classLock());
    if (!sharedModule()) allocWithZone();
    return sharedModule();
}

std::shared_ptr<InternetReachabilityModule> InternetReachabilityModule::allocWithZone(void* /*zone*/) {
    std::lock_guard lock(classLock());
    if (sharedModule()) return nullptr;
    sharedModule() = std::shared_ptr<InternetReachabilityModule>(new InternetReachabilityModule());
    auto module = sharedModule();
    module->init();
    return module;
}

std::shared_ptr<InternetReachabilityModule> InternetReachabilityModule::copyWithZone(void* /*zone*/) {
    return shared_from_this();
}

InternetReachabilityModule::~InternetReachabilityModule() {
    _observation.reset();
    if (_internetReach) _internetReach->stopNotifier();
}

void InternetReachabilityModule::init() {
    std::weak_ptr<InternetReachabilityModule> weak = weak_from_this();
    _observation = core::NotificationCenter::defaultCenter().addObserver(
        net::kNetworkReachabilityChangedNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->checkReachability(n.object);
        });
    _internetReach = net::Reachability::reachabilityForInternetConnection();
    _internetReach->startNotifier();
    checkReachability(_internetReach.get());
}

void InternetReachabilityModule::checkReachability(const void* monitor) {
    // Other parts of the program watch monitors of their own, whose changes arrive under the
    // same name; only ours counts.
    if (!_internetReach || monitor != _internetReach.get()) return;
    switch (_internetReach->currentReachabilityStatus()) {
    case net::NetworkStatus::NotReachable:
        setIsInternetReachable(false);
        core::NotificationCenter::defaultCenter().post(kNotifyInternetNotReachable, this);
        break;
    case net::NetworkStatus::ReachableViaWiFi:
    case net::NetworkStatus::ReachableViaWWAN:
        setIsInternetReachable(true);
        core::NotificationCenter::defaultCenter().post(kNotifyInternetReachable, this);
        break;
    }
}
