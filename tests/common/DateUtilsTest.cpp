/*
 * Checks calendar arithmetic, date fields and duration text against instants written in UTC.
 * Expected values come from a helper that bypasses the calendar under test, so a time zone error
 * cannot cancel itself out. The fixture fixes zone and locale for the whole process; Berlin is one
 * hour ahead of UTC in winter and two in summer, which explains the shifted hours throughout.
 * Durations depend on neither and run without the fixture.
 */
#include "common/DateUtils.h"

#include "core/Calendar.h"
#include "core/Locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

using core::Date;

// An instant given in UTC, computed by the C library (independently of ICU).
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    // The C library counts years from 1900 and months from zero, so March 2014 is stored as 114
    // and 2.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, where mktime would apply the local zone of the machine
    // running the tests.
    return Date(static_cast<double>(::timegm(&tm)));
}

// The device in Berlin (daylight saving from 2026-03-29 to 2026-10-25), German locale.
class DateUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Calendar::setDefaultTimeZoneId("Europe/Berlin");
        core::Locale::setCurrentIdentifier("de_DE");
    }
    void TearDown() override {
        // Both settings are process-wide, so the overrides are cleared to keep them from reaching
        // later tests.
        core::Calendar::setDefaultTimeZoneId(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }
};

TEST_F(DateUtilsTest, DatesAreMadeInTheDevicesTimeZone) {
    // Midnight on 7 March in Berlin is 23:00 UTC the day before; the July case below is two hours
    // off because of summer time.
    EXPECT_EQ(DateUtils::dateWithYearMonthDay(2014, 3, 7), utc(2014, 3, 6, 23));
    EXPECT_EQ(DateUtils::dateWithYearMonthDayHourMinuteSecond(2014, 7, 1, 18, 30, 15),
              utc(2014, 7, 1, 16, 30, 15));
    // The time of day is dropped as well: the result is local midnight on 1 March, not noon.
    EXPECT_EQ(DateUtils::firstOfMonth(utc(2014, 3, 20, 12)), utc(2014, 2, 28, 23));
}

TEST_F(DateUtilsTest, AddingDaysAndMonthsKeepsTheClockTimeAcrossDaylightSaving) {
    // 10:00 on the day before each change.
    const Date beforeSpring = utc(2026, 3, 28, 9);
    const Date beforeAutumn = utc(2026, 10, 24, 8);
    // Only 23 hours pass here and 25 in the autumn case, so adding a fixed 86400 seconds would
    // miss 10:00 local time both times.
    EXPECT_EQ(DateUtils::addDaysToDate(1, beforeSpring), utc(2026, 3, 29, 8));
    EXPECT_EQ(DateUtils::addDaysToDate(1, beforeAutumn), utc(2026, 10, 25, 9));
    EXPECT_EQ(DateUtils::addDaysToDate(-1, utc(2026, 3, 29, 8)), beforeSpring);
    EXPECT_EQ(DateUtils::hour(*DateUtils::addDaysToDate(1, beforeSpring)), 10);
    // 08:30 winter time in March to 08:30 summer time in April.
    EXPECT_EQ(DateUtils::addMonthsToDate(1, utc(2026, 3, 15, 7, 30)), utc(2026, 4, 15, 6, 30));
    EXPECT_EQ(DateUtils::addMonthsToDate(-2, utc(2026, 4, 15, 6, 30)), utc(2026, 2, 15, 7, 30));
}

TEST_F(DateUtilsTest, MonthsAndDaysInMonth) {
    EXPECT_EQ(DateUtils::numberOfDaysInMonth(utc(2012, 2, 10, 12)), 29);
    EXPECT_EQ(DateUtils::numberOfDaysInMonth(utc(2013, 2, 10, 12)), 28);
    EXPECT_EQ(DateUtils::numberOfDaysInMonth(utc(2013, 12, 31, 12)), 31);
    const Date june2010 = DateUtils::dateWithYearMonthDay(2010, 6, 1);
    // Only whole months count: 1 June to 31 July is 1, not 2, and an end before the start gives a
    // negative number.
    EXPECT_EQ(
        DateUtils::numberOfMonthsBetweenStartAndEnd(june2010, DateUtils::dateWithYearMonthDay(2011, 6, 1)),
        12);
    EXPECT_EQ(DateUtils::numberOfMonthsBetweenStartAndEnd(june2010, june2010), 0);
    EXPECT_EQ(
        DateUtils::numberOfMonthsBetweenStartAndEnd(june2010, DateUtils::dateWithYearMonthDay(2010, 7, 31)),
        1);
    EXPECT_EQ(
        DateUtils::numberOfMonthsBetweenStartAndEnd(june2010, DateUtils::dateWithYearMonthDay(2010, 5, 1)),
        -1);
}

TEST_F(DateUtilsTest, FieldsAndNumericKeysAreThoseOfTheDevicesDay) {
    // 23:30 UTC on 6 March is already 7 March in Berlin.
    const Date date = utc(2014, 3, 6, 23, 30);
    EXPECT_EQ(DateUtils::year(date), 2014);
    EXPECT_EQ(DateUtils::month(date), 3);
    EXPECT_EQ(DateUtils::day(date), 7);
    EXPECT_EQ(DateUtils::hour(date), 0);
    EXPECT_EQ(DateUtils::minute(date), 30);
    // The key is year * 10000 + month * 100 + day, so keys sort in date order; the month key is
    // year * 100 + month.
    EXPECT_EQ(DateUtils::numericDate(date), 20140307);
    EXPECT_EQ(DateUtils::monthYearNumeric(date), 201403);
}

TEST_F(DateUtilsTest, EmptyDatesReadZeroAndAddNothing) {
    EXPECT_EQ(DateUtils::year(std::nullopt), 0);
    EXPECT_EQ(DateUtils::month(std::nullopt), 0);
    EXPECT_EQ(DateUtils::day(std::nullopt), 0);
    EXPECT_EQ(DateUtils::hour(std::nullopt), 0);
    EXPECT_EQ(DateUtils::minute(std::nullopt), 0);
    EXPECT_EQ(DateUtils::numericDate(std::nullopt), 0);
    EXPECT_EQ(DateUtils::monthYearNumeric(std::nullopt), 0);
    // Adding to an empty date yields an empty date, so callers must check the result before
    // dereferencing it.
    EXPECT_FALSE(DateUtils::addDaysToDate(3, std::nullopt));
    EXPECT_FALSE(DateUtils::addMonthsToDate(3, std::nullopt));
}

TEST_F(DateUtilsTest, TheCalendarFollowsAChangedTimeZone) {
    EXPECT_EQ(DateUtils::day(utc(2014, 3, 6, 23, 30)), 7);
    // The same instant is 00:30 on 7 March in Berlin but 18:30 on 6 March in New York, so a
    // calendar kept from the first call would give the wrong day.
    core::Calendar::setDefaultTimeZoneId("America/New_York");
    EXPECT_EQ(DateUtils::day(utc(2014, 3, 6, 23, 30)), 6);
}

TEST(DateUtilsDuration, MinutesAndSecondsBelowAnHourThenHours) {
    // Fractions are cut off, not rounded: 3599.99 stays 59:59, and the hour form starts at exactly
    // 3600. 3725 is one hour, two minutes and five seconds, with minutes padded once hours appear.
    // Hours run past 24 without turning into days, and values that are not finite read as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},         {59.9, "0:59"},    {75, "1:15"},       {600, "10:00"},
        {3599.99, "59:59"},  {3600, "1:00:00"}, {3725, "1:02:05"},  {36000 + 61, "10:01:01"},
        {90000, "25:00:00"}, {NAN, "0:00"},     {INFINITY, "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateUtils::formatDurationAsHhMmSs(c.seconds), c.text) << c.seconds;
}

} // namespace
