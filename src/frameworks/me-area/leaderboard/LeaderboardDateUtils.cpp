/*
 * Reads single calendar fields of a date, asking for the current calendar on each call instead of
 * keeping one.
 */
#include "frameworks/me-area/leaderboard/LeaderboardDateUtils.h"

#include "core/Calendar.h"

int LeaderboardDateUtils::year(core::Date date) {
    return core::Calendar::current().component(core::CalendarUnit::Year, date);
}

int LeaderboardDateUtils::month(core::Date date) {
    return core::Calendar::current().component(core::CalendarUnit::Month, date);
}

int LeaderboardDateUtils::day(core::Date date) {
    return core::Calendar::current().component(core::CalendarUnit::Day, date);
}

int LeaderboardDateUtils::weekOfYear(core::Date date) {
    return core::Calendar::current().component(core::CalendarUnit::WeekOfYear, date);
}

// Goes together with weekOfYear: pairing week 1 with the calendar year of a late December day
// would name a week almost a year earlier.
int LeaderboardDateUtils::yearForWeekOfYear(core::Date date) {
    return core::Calendar::current().component(core::CalendarUnit::YearForWeekOfYear, date);
}
