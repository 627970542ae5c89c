/*
 * Fetches notices from the web service and passes a non-empty list to the stored block. Both the
 * foreground observer and direct callers go through fetchPullNotifications, where the time of the
 * last fetch decides whether a request is sent. The callbacks hold the requester weakly, so an
 * answer that comes after its end is dropped.
 */
#include "app/notices/ZVPullNotificationsRequester.h"

#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNAppsMeSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"

#include "core/Calendar.h"
#include "core/Log.h"
#include "device/Application.h"

// The constructor is private, which std::make_shared could not reach. Shared ownership is needed
// for weak_from_this.
std::shared_ptr<ZVPullNotificationsRequester> ZVPullNotificationsRequester::create() {
    return std::shared_ptr<ZVPullNotificationsRequester>(new ZVPullNotificationsRequester());
}

ZVPullNotificationsRequester::~ZVPullNotificationsRequester() {
    stopRequester();
}

// Only registers and stores the block; the first fetch before any return to the foreground has to
// be called for.
void ZVPullNotificationsRequester::startRequesterWithNotificationsResultBlock(ResultBlock block) {
    std::weak_ptr<ZVPullNotificationsRequester> weak = weak_from_this();
    _foregroundObservation = core::NotificationCenter::defaultCenter().addObserver(
        device::kApplicationWillEnterForegroundNotification, nullptr, [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->fetchPullNotifications();
        });
    _resultBlock = std::move(block);
}

// Ends the observation but keeps the block, so an answer already on its way is still delivered.
void ZVPullNotificationsRequester::stopRequester() {
    _foregroundObservation.reset();
}

void ZVPullNotificationsRequester::fetchPullNotifications() {
    const core::Date now = core::Date::now();
    // Whole hours count: after 11 hours and 59 minutes the difference is 11 and the fetch is
    // skipped.
    if (_lastFetchPullNoficationsDate &&
        core::Calendar().difference(core::CalendarUnit::Hour, *_lastFetchPullNoficationsDate, now) <
            kHoursBetweenFetches)
        return;
    // Set before the request goes out, so that another trigger during the wait does not send a
    // second one.
    _lastFetchPullNoficationsDate = now;

    std::weak_ptr<ZVPullNotificationsRequester> weak = weak_from_this();
    auto failed = [weak](std::shared_ptr<ZVNErrorResponse> error) {
        core::logWarning("",
                         "PullNotificationsRequester > PullRequests can not be fetched from the server: %@",
                         error ? error->description() : std::string());
        // Clearing the date lifts the waiting time after a failure.
        if (auto self = weak.lock()) self->_lastFetchPullNoficationsDate.reset();
    };
    std::shared_ptr<ZVNetworkEngine> engine = ZVNetworkEngine::defaultEngine();
    std::shared_ptr<ZVNetworkUser> user = engine->user();
    // A user whose global id is 0 is treated like no user.
    if (user && user->globalId() != 0) {
        engine->requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
            std::nullopt,
            [weak](std::shared_ptr<ZVNUsersMeSuccessResponse> response) {
                if (auto self = weak.lock(); self && response)
                    self->handleNotifications(response->notifications());
            },
            failed);
    } else {
        engine->requestAppsMeWithSuccessError(
            [weak](std::shared_ptr<ZVNAppsMeSuccessResponse> response) {
                if (auto self = weak.lock(); self && response)
                    self->handleNotifications(response->notifications());
            },
            failed);
    }
}

void ZVPullNotificationsRequester::handleNotifications(
    const std::optional<std::vector<ZVNetworkNotification>>& notifications) {
    if (!notifications || notifications->empty() || !_resultBlock) return;
    _resultBlock(*notifications);
}
