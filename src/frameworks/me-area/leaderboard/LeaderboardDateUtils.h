#pragma once
#include "core/Date.h"

// Calendar values of a date in the current calendar (the device's time zone and the current
// locale's week rules), as the leaderboard filters use them. (The general date helpers of
// the application are DateUtils in common.)
struct LeaderboardDateUtils {
    static int year(core::Date date);
    // 1 ... 12
    static int month(core::Date date);
    static int day(core::Date date);
    static int weekOfYear(core::Date date);
    // The year that owns the date's week: around New Year it differs from the calendar year
    // (31 December 2024 lies in the first week of 2025 in most week rules).
    static int yearForWeekOfYear(core::Date date);
};
