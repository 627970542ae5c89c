#pragma once
#include "frameworks/me-area/libs/network/records/ZVNetworkNotification.h"

#include "core/Date.h"
#include "core/NotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Asks the web service for the notices it publishes for this application, at most every 12
// whole hours: through users/me for a logged-in user, apps/me otherwise. A non-empty list
// goes to the result block. It asks again on every return to the foreground; a failed fetch
// is retried at the next trigger without waiting. Main thread only.
class ZVPullNotificationsRequester : public std::enable_shared_from_this<ZVPullNotificationsRequester> {
public:
    using ResultBlock = std::function<void(const std::vector<ZVNetworkNotification>& notifications)>;
    static constexpr int kHoursBetweenFetches = 12;

    static std::shared_ptr<ZVPullNotificationsRequester> create();
    ~ZVPullNotificationsRequester();

    // Observes the returns to the foreground and keeps the block.
    void startRequesterWithNotificationsResultBlock(ResultBlock block);
    void stopRequester();
    void fetchPullNotifications();

    // When the last fetch started; none before the first and after a failure.
    std::optional<core::Date> lastFetchPullNoficationsDate() const { return _lastFetchPullNoficationsDate; }

private:
    ZVPullNotificationsRequester() = default;
    void handleNotifications(const std::optional<std::vector<ZVNetworkNotification>>& notifications);

    std::optional<core::Date> _lastFetchPullNoficationsDate;
    ResultBlock _resultBlock;
    core::Observation _foregroundObservation;
};
