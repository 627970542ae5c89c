// The filters of the periods, above all the week around New Year: the week number goes out
// with the year that owns the week, by the locale's week rules, as ICU computes them.
#include "frameworks/me-area/leaderboard/LeaderboardDateUtils.h"
#include "frameworks/me-area/leaderboard/ZVLeaderboardModule.h"

#include "core/Calendar.h"
#include "core/Locale.h"

#include <gtest/gtest.h>
#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

struct IcuWeek {
    int year = 0;
    int yearForWeekOfYear = 0;
    int weekOfYear = 0;
    int month = 0;
};

IcuWeek icuWeek(const char* locale, core::Date date) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale(locale), status));
    EXPECT_TRUE(U_SUCCESS(status));
    calendar->setTime(date.timeIntervalSince1970() * 1000.0, status);
    IcuWeek week;
    week.year = calendar->get(UCAL_YEAR, status);
    week.yearForWeekOfYear = calendar->get(UCAL_YEAR_WOY, status);
    week.weekOfYear = calendar->get(UCAL_WEEK_OF_YEAR, status);
    week.month = calendar->get(UCAL_MONTH, status) + 1;
    EXPECT_TRUE(U_SUCCESS(status));
    return week;
}

class PeriodFilterTest : public ::testing::Test {
protected:
    void SetUp() override { core::Calendar::setDefaultTimeZoneId(std::string("UTC")); }
    void TearDown() override {
        core::Calendar::setDefaultTimeZoneId(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }
};

TEST_F(PeriodFilterTest, AWeekGoesOutWithTheYearThatOwnsIt) {
    struct Case {
        const char* date;
        double seconds; // noon UTC
        const char* locale;
        ZVLeaderboardPeriodFilter week;
        int calendarYear;
    };
    const Case cases[] = {
        // ISO rules (Monday, four days): the Thursday and the Sunday still belong to 2020's
        // week 53; the Monday before New Year 2025 already to 2025's week 1.
        {"2020-12-31", 1609416000.0, "de_DE", {2020, 0, 53}, 2020},
        {"2021-01-03", 1609675200.0, "de_DE", {2020, 0, 53}, 2021},
        {"2024-12-30", 1735560000.0, "de_DE", {2025, 0, 1}, 2024},
        // US rules (Sunday, one day): the week holding 1 January is week 1.
        {"2020-12-31", 1609416000.0, "en_US", {2021, 0, 1}, 2020},
        {"2021-01-03", 1609675200.0, "en_US", {2021, 0, 2}, 2021},
        {"2024-12-30", 1735560000.0, "en_US", {2025, 0, 1}, 2024},
        {"2024-12-30", 1735560000.0, "en_GB", {2025, 0, 1}, 2024},
        {"2021-01-03", 1609675200.0, "ar_EG", {}, 2021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.locale);
        core::Locale::setCurrentIdentifier(std::string(c.locale));
        const core::Date date(c.seconds);
        const IcuWeek icu = icuWeek(c.locale, date);

        const ZVLeaderboardPeriodFilter week = ZVLeaderboardModule::periodFilterForPeriodDate(1, date);
        EXPECT_EQ(week, (ZVLeaderboardPeriodFilter{icu.yearForWeekOfYear, 0, icu.weekOfYear}));
        if (c.week.year != 0) {
            EXPECT_EQ(week, c.week);
        }
        EXPECT_EQ(LeaderboardDateUtils::weekOfYear(date), icu.weekOfYear);
        EXPECT_EQ(LeaderboardDateUtils::yearForWeekOfYear(date), icu.yearForWeekOfYear);

        // Month and year are the calendar's.
        EXPECT_EQ(icu.year, c.calendarYear);
        EXPECT_EQ(LeaderboardDateUtils::year(date), c.calendarYear);
        EXPECT_EQ(ZVLeaderboardModule::periodFilterForPeriodDate(2, date),
                  (ZVLeaderboardPeriodFilter{c.calendarYear, icu.month, 0}));
        EXPECT_EQ(ZVLeaderboardModule::periodFilterForPeriodDate(3, date),
                  (ZVLeaderboardPeriodFilter{c.calendarYear, 0, 0}));
        for (int32_t overall : {4, 0, 5, -1, 1000})
            EXPECT_EQ(ZVLeaderboardModule::periodFilterForPeriodDate(overall, date),
                      ZVLeaderboardPeriodFilter{});
    }
}

TEST_F(PeriodFilterTest, DayAndMonthOfADate) {
    core::Locale::setCurrentIdentifier(std::string("en_US"));
    const core::Date date(1735560000.0); // 2024-12-30 noon UTC
    EXPECT_EQ(LeaderboardDateUtils::day(date), 30);
    EXPECT_EQ(LeaderboardDateUtils::month(date), 12);
    // In a zone where it is already the next day.
    core::Calendar::setDefaultTimeZoneId(std::string("Pacific/Kiritimati"));
    EXPECT_EQ(LeaderboardDateUtils::day(date), 31);
}

} // namespace
