#pragma once
#include "core/Date.h"

#include <optional>
#include <string>

// Calendar arithmetic on the device's calendar (its time zone, the current locale), numeric
// day and month keys and duration texts. Empty dates are std::nullopt: every field of one
// reads 0, and the adding operations answer nothing for one.
class DateUtils {
public:
    // The start of that calendar day.
    static core::Date dateWithYearMonthDay(int year, int month, int day);
    static core::Date dateWithYearMonthDayHourMinuteSecond(int year, int month, int day, int hour, int minute,
                                                           int second);

    // Whole calendar days or months later (negative: earlier), keeping the wall-clock time
    // across daylight-saving changes.
    static std::optional<core::Date> addDaysToDate(int count, std::optional<core::Date> date);
    static std::optional<core::Date> addMonthsToDate(int count, std::optional<core::Date> date);

    static int numberOfMonthsBetweenStartAndEnd(core::Date start, core::Date end);
    static int numberOfDaysInMonth(core::Date date);
    static core::Date firstOfMonth(core::Date date);

    static int year(std::optional<core::Date> date);
    static int month(std::optional<core::Date> date);
    static int day(std::optional<core::Date> date);
    static int hour(std::optional<core::Date> date);
    static int minute(std::optional<core::Date> date);

    // 20140307 for 7 March 2014: orders and compares calendar days.
    static int numericDate(std::optional<core::Date> date);
    // 201403: the month key stored with every workout.
    static int monthYearNumeric(std::optional<core::Date> date);

    // "1:15" below an hour, "1:02:05" from an hour on.
    static std::string formatDurationAsHhMmSs(double seconds);
};
