/*
 * Builds the JSON body of a ranked list query and derives a cache key from that body. Both
 * factories start with the user id, add either a range or a number of ranks around the user, and
 * let the shared filter step append period and friends before the body moves into the constructor.
 * The key uses nothing but the body and the two names, so requests with equal settings get equal
 * keys.
 */
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardRequest.h"

#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"

#include "core/Format.h"

namespace {

// The id is written as a signed 64-bit number, and cacheKey reads it back the same way.
core::Dictionary userBody(uint64_t userId) {
    core::Dictionary body;
    body["userId"] = core::format("%lld", static_cast<long long>(userId));
    return body;
}

} // namespace

ZVNLeaderboardRequest::ZVNLeaderboardRequest(std::string application, std::string leaderboard,
                                             uint64_t userId, core::Dictionary parameters)
    : _application(std::move(application))
    , _leaderboard(std::move(leaderboard))
    , _globalUserId(userId)
    , _requestParameters(std::move(parameters)) {}

ZVNLeaderboardRequest ZVNLeaderboardRequest::createWithRange(std::string application, std::string leaderboard,
                                                             uint64_t userId, ZVNLeaderboardRange range,
                                                             int32_t year, int32_t month, int32_t week,
                                                             bool friendsOnly) {
    core::Dictionary body = userBody(userId);
    // Computed wide, so that an empty range at 0 reads "-1" rather than wrapping around.
    const int64_t top = range.location;
    // The bottom is inclusive: location 11 and length 10 give 11 and 20.
    const int64_t bottom = top + static_cast<int64_t>(range.length) - 1;
    body["rangeTop"] = core::format("%lld", static_cast<long long>(top));
    body["rangeBottom"] = core::format("%lld", static_cast<long long>(bottom));
    addFilterToParametersYearMonthWeekFriendsOnly(body, year, month, week, friendsOnly);
    return ZVNLeaderboardRequest(std::move(application), std::move(leaderboard), userId, std::move(body));
}

ZVNLeaderboardRequest
ZVNLeaderboardRequest::createWithRanksAroundUser(std::string application, std::string leaderboard,
                                                 uint64_t userId, int32_t ranksAroundUser, int32_t year,
                                                 int32_t month, int32_t week, bool friendsOnly) {
    core::Dictionary body = userBody(userId);
    // No range keys are set here, so both range fields of the cache key read 0.
    body["ranksAroundUser"] = core::format("%d", ranksAroundUser);
    addFilterToParametersYearMonthWeekFriendsOnly(body, year, month, week, friendsOnly);
    return ZVNLeaderboardRequest(std::move(application), std::move(leaderboard), userId, std::move(body));
}

void ZVNLeaderboardRequest::addFilterToParametersYearMonthWeekFriendsOnly(core::Dictionary& parameters,
                                                                          int32_t year, int32_t month,
                                                                          int32_t week, bool friendsOnly) {
    core::Dictionary filter;
    // Year 2014, month 0 and week 7 give {"year": "2014", "week": "7"}.
    if (year > 0) filter["year"] = core::format("%d", year);
    if (month > 0) filter["month"] = core::format("%d", month);
    if (week > 0) filter["week"] = core::format("%d", week);
    if (friendsOnly) filter["friendsOnly"] = true;
    // A filter already in the parameters is replaced here, but stays as it was when no condition
    // is set.
    if (!filter.empty()) parameters["filter"] = std::move(filter);
}

std::string ZVNLeaderboardRequest::cacheKey() const {
    using N = NullBehaveLikeNil;
    const core::Dictionary* body = &_requestParameters;
    // Null when the body has no filter; the reads below then give 0 for its four fields.
    const core::Dictionary* filter = N::dictionary(N::value(body, "filter"));
    // Entries 1 to 50 for user 42 in week 7 of 2014, friends only, end the key with
    // "-42-1-50-0-2014-0-7-1".
    return core::format("%@-%@-%lld-%d-%d-%d-%d-%d-%d-%d", _application, _leaderboard,
                        static_cast<long long>(N::longLongValue(N::value(body, "userId"))),
                        N::intValue(N::value(body, "rangeTop")), N::intValue(N::value(body, "rangeBottom")),
                        N::intValue(N::value(body, "ranksAroundUser")), N::intValue(N::value(filter, "year")),
                        N::intValue(N::value(filter, "month")), N::intValue(N::value(filter, "week")),
                        N::boolValue(N::value(filter, "friendsOnly")) ? 1 : 0);
}
