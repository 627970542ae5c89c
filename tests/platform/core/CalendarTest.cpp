#include "core/Calendar.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

using core::Calendar;
using core::CalendarUnit;
using core::Date;

// An instant given in UTC, computed by the C library (independently of ICU).
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return Date(static_cast<double>(::timegm(&tm)));
}

constexpr double kHour = 3600;

TEST(Calendar, AddingDaysKeepsWallTimeAcrossDaylightSaving) {
    struct Case {
        const char* zone;
        Date start;
        Date expected; // same wall time one calendar day later
        double hours;  // real hours between them
    };
    const Case cases[] = {
        // Berlin: CET -> CEST on 2026-03-29, back on 2026-10-25.
        {"Europe/Berlin", utc(2026, 3, 28, 11), utc(2026, 3, 29, 10), 23},
        {"Europe/Berlin", utc(2026, 10, 24, 18), utc(2026, 10, 25, 19), 25},
        // New York: EST -> EDT on 2026-03-08, back on 2026-11-01.
        {"America/New_York", utc(2026, 3, 7, 14), utc(2026, 3, 8, 13), 23},
        {"America/New_York", utc(2026, 11, 1, 3, 30), utc(2026, 11, 2, 4, 30), 25},
    };
    for (const Case& c : cases) {
        Calendar cal(c.zone, "en_US");
        Date next = cal.dateByAdding(CalendarUnit::Day, 1, c.start);
        EXPECT_EQ(next, c.expected) << c.zone;
        EXPECT_DOUBLE_EQ(next.timeIntervalSinceDate(c.start), c.hours * kHour) << c.zone;
        EXPECT_EQ(cal.component(CalendarUnit::Hour, next), cal.component(CalendarUnit::Hour, c.start));
        EXPECT_EQ(cal.dateByAdding(CalendarUnit::Day, -1, next), c.start) << c.zone;
        EXPECT_EQ(cal.difference(CalendarUnit::Day, c.start, next), 1) << c.zone;
    }
}

TEST(Calendar, AddingMonthsAndYearsKeepsWallTimeAndClampsTheDay) {
    Calendar berlin("Europe/Berlin", "de_DE");
    // 08:30 CET in March to 08:30 CEST in April.
    EXPECT_EQ(berlin.dateByAdding(CalendarUnit::Month, 1, utc(2026, 3, 15, 7, 30)), utc(2026, 4, 15, 6, 30));
    Calendar ny("America/New_York", "en_US");
    EXPECT_EQ(ny.dateByAdding(CalendarUnit::Month, -1, utc(2026, 11, 20, 17)), utc(2026, 10, 20, 16));
    // The 31st has no February counterpart; leap days have none next year.
    Calendar utcCal("UTC", "en_US");
    EXPECT_EQ(utcCal.dateByAdding(CalendarUnit::Month, 1, utc(2026, 1, 31, 9)), utc(2026, 2, 28, 9));
    EXPECT_EQ(utcCal.dateByAdding(CalendarUnit::Month, 1, utc(2024, 1, 31, 9)), utc(2024, 2, 29, 9));
    EXPECT_EQ(utcCal.dateByAdding(CalendarUnit::Year, 1, utc(2024, 2, 29)), utc(2025, 2, 28));
    // Hours are real durations: 01:30 CET + 1 h is 03:30 CEST on the night of the change.
    EXPECT_EQ(berlin.dateByAdding(CalendarUnit::Hour, 1, utc(2026, 3, 29, 0, 30)), utc(2026, 3, 29, 1, 30));

    core::DateComponents delta;
    delta.month = 1;
    delta.day = 1;
    EXPECT_EQ(utcCal.dateByAddingComponents(delta, utc(2026, 1, 31)), utc(2026, 3, 1));
}

TEST(Calendar, StartOfDayAndDayLengthOnChangeDays) {
    Calendar berlin("Europe/Berlin", "de_DE");
    Date springDay = berlin.startOfDay(utc(2026, 3, 29, 13));
    EXPECT_EQ(springDay, utc(2026, 3, 28, 23));
    EXPECT_DOUBLE_EQ(berlin.dateByAdding(CalendarUnit::Day, 1, springDay).timeIntervalSinceDate(springDay),
                     23 * kHour);
    EXPECT_EQ(berlin.startOfDay(utc(2026, 10, 25, 22, 59)), utc(2026, 10, 24, 22));
    EXPECT_EQ(berlin.startOfDay(utc(2026, 10, 25, 23)), utc(2026, 10, 25, 23));
    // Where midnight itself is skipped, the day starts at 01:00.
    Calendar saoPaulo("America/Sao_Paulo", "pt_BR");
    EXPECT_EQ(saoPaulo.startOfDay(utc(2018, 11, 4, 15)), utc(2018, 11, 4, 3));
}

TEST(Calendar, DaysInMonthIncludingLeapFebruaries) {
    Calendar cal("Europe/Berlin", "de_DE");
    const std::pair<int, int> februaries[] = {{2023, 28}, {2024, 29}, {1900, 28},
                                              {2000, 29}, {2100, 28}, {2028, 29}};
    for (auto [year, days] : februaries) {
        EXPECT_EQ(cal.daysInMonth(utc(year, 2, 10, 12)), days) << year;
    }
    EXPECT_EQ(cal.daysInMonth(utc(2026, 4, 30, 12)), 30);
    // 2026-01-31 23:30 in Berlin is already February there.
    EXPECT_EQ(cal.daysInMonth(utc(2026, 1, 31, 23, 30)), 28);
}

TEST(Calendar, MonthDifferencesCountWholeMonthsOfWallTime) {
    Calendar berlin("Europe/Berlin", "de_DE");
    // One month across the spring change, although an hour short of the usual length.
    EXPECT_EQ(berlin.difference(CalendarUnit::Month, utc(2026, 3, 15, 11), utc(2026, 4, 15, 10)), 1);
    EXPECT_EQ(berlin.difference(CalendarUnit::Month, utc(2026, 3, 15, 11), utc(2026, 4, 15, 9, 59)), 0);
    EXPECT_EQ(berlin.difference(CalendarUnit::Month, utc(2026, 1, 15), utc(2025, 11, 20)), -1);
    EXPECT_EQ(berlin.difference(CalendarUnit::Month, utc(2025, 1, 10), utc(2026, 3, 10)), 14);
    EXPECT_EQ(berlin.difference(CalendarUnit::Year, utc(2024, 2, 29), utc(2026, 3, 1)), 2);
}

TEST(Calendar, ComponentsAndWeeksFollowTheLocale) {
    Date sunday = utc(2026, 3, 29, 10); // 12:00 CEST, a Sunday
    Calendar us("Europe/Berlin", "en_US");
    Calendar de("Europe/Berlin", "de_DE");
    core::DateComponents c = de.components(sunday);
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.hour, 12);
    EXPECT_EQ(c.minute, 0);
    EXPECT_EQ(c.weekday, 1);
    // ISO weeks in Germany (Monday first), Sunday-first weeks with 1 January in week 1 in the US.
    EXPECT_EQ(de.components(sunday).weekOfYear, 13);
    EXPECT_EQ(us.components(sunday).weekOfYear, 14);
    EXPECT_EQ(de.firstWeekday(), 2);
    EXPECT_EQ(us.firstWeekday(), 1);
    EXPECT_EQ(de.ordinality(CalendarUnit::Weekday, CalendarUnit::WeekOfYear, sunday), 7);
    EXPECT_EQ(us.ordinality(CalendarUnit::Weekday, CalendarUnit::WeekOfYear, sunday), 1);
    EXPECT_EQ(de.ordinality(CalendarUnit::Day, CalendarUnit::Year, sunday), 31 + 28 + 29);
    EXPECT_EQ(de.ordinality(CalendarUnit::Day, CalendarUnit::Month, sunday), 29);
    EXPECT_EQ(de.ordinality(CalendarUnit::Year, CalendarUnit::Day, sunday), std::nullopt);
    // 1 January 2027 is a Friday: still ISO week 53 of 2026.
    core::DateComponents newYear = de.components(utc(2027, 1, 1, 12));
    EXPECT_EQ(newYear.weekOfYear, 53);
    EXPECT_EQ(newYear.yearForWeekOfYear, 2026);
    EXPECT_EQ(us.components(utc(2027, 1, 1, 12)).yearForWeekOfYear, 2027);
}

TEST(Calendar, DateFromComponents) {
    Calendar berlin("Europe/Berlin", "de_DE");
    Date d = utc(2026, 7, 4, 16, 5, 9);
    EXPECT_EQ(berlin.dateFromComponents(berlin.components(d)), d);

    core::DateComponents c;
    c.year = 2026;
    c.month = 13; // rolls over into January 2027
    c.day = 2;
    c.hour = 8;
    EXPECT_EQ(berlin.dateFromComponents(c), utc(2027, 1, 2, 7));
    // A wall time inside the spring gap moves forward by the gap.
    core::DateComponents gap;
    gap.year = 2026;
    gap.month = 3;
    gap.day = 29;
    gap.hour = 2;
    gap.minute = 30;
    EXPECT_EQ(berlin.dateFromComponents(gap), utc(2026, 3, 29, 1, 30));
    // Weeks count only without a day.
    core::DateComponents week;
    week.weekday = 2;
    week.weekOfYear = 1;
    week.yearForWeekOfYear = 2026;
    EXPECT_EQ(berlin.dateFromComponents(week), utc(2025, 12, 28, 23));
}

TEST(Calendar, OffsetsAndTheDeviceTimeZone) {
    Calendar berlin("Europe/Berlin", "de_DE");
    EXPECT_EQ(berlin.secondsFromGMT(utc(2026, 1, 10)), 3600);
    EXPECT_EQ(berlin.secondsFromGMT(utc(2026, 7, 10)), 7200);
    EXPECT_EQ(Calendar("America/New_York").secondsFromGMT(utc(2026, 1, 10)), -5 * 3600);

    Calendar::setDefaultTimeZoneId("America/New_York");
    EXPECT_EQ(Calendar::current().timeZoneId(), "America/New_York");
    EXPECT_EQ(Calendar::current().component(CalendarUnit::Hour, utc(2026, 1, 10, 12)), 7);
    Calendar::setDefaultTimeZoneId(std::nullopt);
    EXPECT_FALSE(Calendar::defaultTimeZoneId().empty());
}

} // namespace
