/*
 * Builds the landing page query in one step, keeping the user id both as a number and as decimal
 * text in the body, so 42 becomes "42".
 */
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPageRequest.h"

#include "core/Format.h"

ZVNLeaderboardLandingPageRequest ZVNLeaderboardLandingPageRequest::create(std::string application,
                                                                          uint64_t userId) {
    ZVNLeaderboardLandingPageRequest request;
    request._application = std::move(application);
    request._globalUserId = userId;
    request._requestParameters["userId"] = core::format("%lld", static_cast<long long>(userId));
    return request;
}
