/*
 * Does date arithmetic, field reading and number keys through one shared calendar, and turns
 * durations into text without it. The calendar operations ask calendar() for a copy each time, so
 * a change of time zone or locale takes effect from the next call on. A missing date becomes 0 or
 * an empty result before the calendar is asked.
 */
#include "common/DateUtils.h"

#include "core/Calendar.h"
#include "core/Format.h"
#include "core/Locale.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

// One calendar for the whole run, as the device gives it. It is made again only when the
// device's time zone or the current locale has changed since, so that it always follows the
// locale (and tests can pick a time zone).
core::Calendar calendar() {
    static std::mutex mutex;
    static std::unique_ptr<core::Calendar> cached;
    static std::string cachedZone, cachedLocale;
    std::string zone = core::Calendar::defaultTimeZoneId();
    std::string locale = core::Locale::current().identifier();
    std::lock_guard lock(mutex);
    if (!cached || zone != cachedZone || locale != cachedLocale) {
        cached = std::make_unique<core::Calendar>(zone, locale);
        cachedZone = std::move(zone);
        cachedLocale = std::move(locale);
    }
    // A copy, made while the lock is still held, so callers work on their own calendar even if
    // another thread replaces the kept one.
    return *cached;
}

// For hour and minute 0 is also a real value, so a caller that must tell midnight from a missing
// date has to test the date itself.
int field(core::CalendarUnit unit, std::optional<core::Date> date) {
    return date ? calendar().component(unit, *date) : 0;
}

} // namespace

core::Date DateUtils::dateWithYearMonthDay(int year, int month, int day) {
    return dateWithYearMonthDayHourMinuteSecond(year, month, day, 0, 0, 0);
}

core::Date DateUtils::dateWithYearMonthDayHourMinuteSecond(int year, int month, int day, int hour, int minute,
                                                           int second) {
    core::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    // Parts that the calendar cannot turn into a date give a default-constructed Date, not an
    // error.
    return calendar().dateFromComponents(c).value_or(core::Date());
}

std::optional<core::Date> DateUtils::addDaysToDate(int count, std::optional<core::Date> date) {
    if (!date) return std::nullopt;
    return calendar().dateByAdding(core::CalendarUnit::Day, count, *date);
}

std::optional<core::Date> DateUtils::addMonthsToDate(int count, std::optional<core::Date> date) {
    if (!date) return std::nullopt;
    return calendar().dateByAdding(core::CalendarUnit::Month, count, *date);
}

int DateUtils::numberOfMonthsBetweenStartAndEnd(core::Date start, core::Date end) {
    return calendar().difference(core::CalendarUnit::Month, start, end);
}

int DateUtils::numberOfDaysInMonth(core::Date date) {
    return calendar().daysInMonth(date);
}

core::Date DateUtils::firstOfMonth(core::Date date) {
    // The time of day is dropped as well: 31 March 2014 18:30 gives 1 March 00:00.
    return dateWithYearMonthDay(year(date), month(date), 1);
}

int DateUtils::year(std::optional<core::Date> date) {
    return field(core::CalendarUnit::Year, date);
}

int DateUtils::month(std::optional<core::Date> date) {
    return field(core::CalendarUnit::Month, date);
}

int DateUtils::day(std::optional<core::Date> date) {
    return field(core::CalendarUnit::Day, date);
}

int DateUtils::hour(std::optional<core::Date> date) {
    return field(core::CalendarUnit::Hour, date);
}

int DateUtils::minute(std::optional<core::Date> date) {
    return field(core::CalendarUnit::Minute, date);
}

int DateUtils::numericDate(std::optional<core::Date> date) {
    if (!date) return 0;
    core::DateComponents c = calendar().components(*date);
    // Two digits each for month and day keep later days greater: 20141231 < 20150101. The
    // difference of two keys is no count of days.
    return c.year.value_or(0) * 10000 + c.month.value_or(0) * 100 + c.day.value_or(0);
}

int DateUtils::monthYearNumeric(std::optional<core::Date> date) {
    if (!date) return 0;
    core::DateComponents c = calendar().components(*date);
    return c.year.value_or(0) * 100 + c.month.value_or(0);
}

std::string DateUtils::formatDurationAsHhMmSs(double seconds) {
    // Durations come from stored workouts; a damaged value must not reach an integer
    // conversion (undefined for NaN and for values beyond the integer range).
    constexpr double kLimit = 1e15;
    if (!std::isfinite(seconds)) seconds = 0;
    // Bounds the size to 1e15, which int64_t holds easily; NaN and the infinities have already
    // become 0 and print as "0:00".
    seconds = std::fmax(-kLimit, std::fmin(kLimit, seconds));

    const double hours = seconds / 3600.0;
    // Fractions are cut, not rounded. 3725.9 s has 62 whole minutes, 62 % 60 = 2, then 3725 % 60 =
    // 5 and 1 whole hour, so "1:02:05"; 3599.9 s stays at "59:59".
    const int64_t minutes = static_cast<int64_t>(std::trunc(seconds / 60.0)) % 60;
    const int64_t secs = static_cast<int64_t>(std::trunc(seconds)) % 60;
    const int64_t wholeHours = static_cast<int64_t>(std::trunc(hours));
    if (wholeHours < 1) return core::format("%d:%02d", minutes, secs);
    return core::format("%d:%02d:%02d", wholeHours, minutes, secs);
}
