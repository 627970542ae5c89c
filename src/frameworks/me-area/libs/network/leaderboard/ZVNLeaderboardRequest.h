#pragma once
#include "core/Value.h"

#include <cstdint>
#include <string>

// A part of a ranked list by entry numbers: the first entry (1-based) and how many.
struct ZVNLeaderboardRange {
    uint32_t location = 0;
    uint32_t length = 0;
    bool operator==(const ZVNLeaderboardRange&) const = default;
};

// As the first entry of a range: no range given.
inline constexpr uint32_t ZVNLeaderboardRangeNotFound = 2147483647;

// The query of one ranked list: either a range of entries or the ranks around the user,
// narrowed by period and to the user's friends. `requestParameters` is the JSON body.
class ZVNLeaderboardRequest {
public:
    // Body {"userId", "rangeTop", "rangeBottom"} plus the filter.
    static ZVNLeaderboardRequest createWithRange(std::string application, std::string leaderboard,
                                                 uint64_t userId, ZVNLeaderboardRange range, int32_t year,
                                                 int32_t month, int32_t week, bool friendsOnly);
    // Body {"userId", "ranksAroundUser"} plus the filter.
    static ZVNLeaderboardRequest createWithRanksAroundUser(std::string application, std::string leaderboard,
                                                           uint64_t userId, int32_t ranksAroundUser,
                                                           int32_t year, int32_t month, int32_t week,
                                                           bool friendsOnly);

    // Adds {"filter": {"year", "month", "week" (decimal texts, each only above 0), "friendsOnly":
    // true (only when set)}}, and only when the filter holds something.
    static void addFilterToParametersYearMonthWeekFriendsOnly(core::Dictionary& parameters, int32_t year,
                                                              int32_t month, int32_t week, bool friendsOnly);

    // The application's name on the leaderboard service ("com_zelvor_situps").
    const std::string& application() const { return _application; }
    // "repetitions" or "max_repetitions".
    const std::string& leaderboard() const { return _leaderboard; }
    uint64_t globalUserId() const { return _globalUserId; }
    const core::Dictionary& requestParameters() const { return _requestParameters; }

    // "<application>-<leaderboard>-<userId>-<rangeTop>-<rangeBottom>-<ranksAroundUser>-<year>-
    // <month>-<week>-<friendsOnly 0/1>", absent values as 0.
    std::string cacheKey() const;

private:
    ZVNLeaderboardRequest(std::string application, std::string leaderboard, uint64_t userId,
                          core::Dictionary parameters);

    std::string _application;
    std::string _leaderboard;
    uint64_t _globalUserId = 0;
    core::Dictionary _requestParameters;
};
