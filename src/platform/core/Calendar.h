#pragma once
#include "core/Date.h"

#include <memory>
#include <optional>
#include <string>

namespace core {

enum class CalendarUnit {
    Era,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    Weekday, // 1 = Sunday ... 7 = Saturday
    WeekOfMonth,
    WeekOfYear,
    YearForWeekOfYear,
};

// Calendar fields; absent ones are left out of dateFromComponents and dateByAddingComponents.
struct DateComponents {
    std::optional<int> era;
    std::optional<int> year;
    std::optional<int> month; // 1 ... 12
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<int> weekday;
    std::optional<int> weekOfMonth;
    std::optional<int> weekOfYear;
    std::optional<int> yearForWeekOfYear;

    bool operator==(const DateComponents&) const = default;
};

// The Gregorian calendar in a time zone, with the week rules (first weekday, first week of
// the year) of a locale. Day, month and year arithmetic keeps the wall time across
// daylight-saving changes; hours, minutes and seconds are exact durations.
class Calendar {
public:
    // Device time zone, current locale.
    static Calendar current();
    // Empty arguments mean the device time zone and the current locale.
    explicit Calendar(std::string timeZoneId = {}, std::string localeId = {});

    // The device's time zone ("Europe/Berlin"): TZ or the system setting as found at the
    // first use, unless replaced.
    static std::string defaultTimeZoneId();
    // Replaces the device time zone (tests, options); none goes back to the system's.
    static void setDefaultTimeZoneId(std::optional<std::string> id);

    const std::string& timeZoneId() const { return _timeZoneId; }
    const std::string& localeId() const { return _localeId; }

    // Every field filled.
    DateComponents components(Date date) const;
    int component(CalendarUnit unit, Date date) const;
    // Fields not given start at their lowest (January, the 1st, midnight). Values out of
    // range roll over (month 13 is January of the next year). With a day, the week fields
    // are ignored. None when the fields name no date.
    std::optional<Date> dateFromComponents(const DateComponents& components) const;

    Date dateByAdding(CalendarUnit unit, int amount, Date date) const;
    Date dateByAddingComponents(const DateComponents& delta, Date date) const;

    // Midnight of the date's day (or the first moment of the day where midnight is skipped).
    Date startOfDay(Date date) const;
    int daysInMonth(Date date) const;
    // Whole units from `from` to `to` (negative when `to` is earlier).
    int difference(CalendarUnit unit, Date from, Date to) const;
    // Position of the smaller unit in the larger one, 1-based: (Day, Month) is the day of the
    // month, (Day, Year) the day of the year, (Weekday, WeekOfYear) the day within the week
    // counted from firstWeekday(). None for pairs that do not nest.
    std::optional<int> ordinality(CalendarUnit smaller, CalendarUnit larger, Date date) const;

    // 1 = Sunday, 2 = Monday.
    int firstWeekday() const;
    // Offset of the time zone from UTC at the date, in seconds (daylight saving included).
    int secondsFromGMT(Date date) const;

    struct Impl;

private:
    std::string _timeZoneId;
    std::string _localeId;
    std::shared_ptr<const Impl> _impl;
};

} // namespace core
