/*
 * Answers calendar questions (the fields of a date, date arithmetic, positions within a larger
 * unit) through an ICU Gregorian calendar. The constructor settles the time zone and locale and
 * builds one prototype; the methods that take a date clone it, set the clone to that date and read
 * or move its fields, so copies of a Calendar can share the prototype unchanged. Dates cross into
 * ICU as milliseconds and months as zero-based numbers, and both are converted here. The
 * replaceable default zone is global and kept under a mutex.
 */
#include "core/Calendar.h"

#include "core/Locale.h"

#include <cmath>
#include <mutex>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace core {
namespace {

std::mutex gCalendarMutex;
// None means the system's zone. Read under gCalendarMutex when a Calendar is constructed without a
// zone, so a change leaves existing calendars in their old one.
std::optional<std::string> gDefaultTimeZone;

UCalendarDateFields fieldOf(CalendarUnit unit) {
    switch (unit) {
    case CalendarUnit::Era:
        return UCAL_ERA;
    case CalendarUnit::Year:
        return UCAL_YEAR;
    case CalendarUnit::Month:
        return UCAL_MONTH;
    case CalendarUnit::Day:
        return UCAL_DATE;
    case CalendarUnit::Hour:
        return UCAL_HOUR_OF_DAY;
    case CalendarUnit::Minute:
        return UCAL_MINUTE;
    case CalendarUnit::Second:
        return UCAL_SECOND;
    case CalendarUnit::Weekday:
        return UCAL_DAY_OF_WEEK;
    case CalendarUnit::WeekOfMonth:
        return UCAL_WEEK_OF_MONTH;
    case CalendarUnit::WeekOfYear:
        return UCAL_WEEK_OF_YEAR;
    case CalendarUnit::YearForWeekOfYear:
        return UCAL_YEAR_WOY;
    }
    return UCAL_DATE;
}

// The field that moves when adding a unit: a weekday step is a day, a week of the month a week.
UCalendarDateFields addFieldOf(CalendarUnit unit) {
    switch (unit) {
    case CalendarUnit::Weekday:
        return UCAL_DATE;
    case CalendarUnit::WeekOfMonth:
        return UCAL_WEEK_OF_YEAR;
    default:
        return fieldOf(unit);
    }
}

UDate toUDate(Date d) {
    return d.timeIntervalSince1970() * 1000.0;
}
Date fromUDate(UDate ms) {
    return Date(ms / 1000.0);
}

} // namespace

struct Calendar::Impl {
    std::unique_ptr<icu::Calendar> prototype;

    // ICU calendars change as they compute; every operation works on its own copy.
    std::unique_ptr<icu::Calendar> at(Date date) const {
        std::unique_ptr<icu::Calendar> cal(prototype->clone());
        UErrorCode status = U_ZERO_ERROR;
        cal->setTime(toUDate(date), status);
        return cal;
    }
};

std::string Calendar::defaultTimeZoneId() {
    {
        std::lock_guard lock(gCalendarMutex);
        if (gDefaultTimeZone) return *gDefaultTimeZone;
    }
    // ICU reads the system's zone (TZ, /etc/localtime) once, thread-safely, and keeps it.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::string id;
    icu::UnicodeString uid;
    zone->getID(uid).toUTF8String(id);
    return id;
}

void Calendar::setDefaultTimeZoneId(std::optional<std::string> id) {
    std::lock_guard lock(gCalendarMutex);
    gDefaultTimeZone = std::move(id);
}

Calendar Calendar::current() {
    return Calendar();
}

Calendar::Calendar(std::string timeZoneId, std::string localeId)
    : _timeZoneId(timeZoneId.empty() ? defaultTimeZoneId() : std::move(timeZoneId))
    , _localeId(localeId.empty() ? Locale::current().identifier() : Locale(localeId).identifier()) {
    auto impl = std::make_shared<Impl>();
    UErrorCode status = U_ZERO_ERROR;
    // ICU answers an unknown id with a zone that behaves as GMT, not with null, while _timeZoneId
    // keeps the text it was given.
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(_timeZoneId));
    impl->prototype = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale(_localeId.c_str()), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        // The failed calendar already took ownership of the first zone, so the fallback creates
        // another. It passes no locale and so takes its week rules from ICU's default one.
        impl->prototype = std::make_unique<icu::GregorianCalendar>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(_timeZoneId)), status);
    }
    _impl = std::move(impl);
}

DateComponents Calendar::components(Date date) const {
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    auto get = [&](UCalendarDateFields f) { return cal->get(f, status); };
    DateComponents c;
    c.era = get(UCAL_ERA);
    c.year = get(UCAL_YEAR);
    c.month = get(UCAL_MONTH) + 1;
    c.day = get(UCAL_DATE);
    c.hour = get(UCAL_HOUR_OF_DAY);
    c.minute = get(UCAL_MINUTE);
    c.second = get(UCAL_SECOND);
    c.weekday = get(UCAL_DAY_OF_WEEK);
    c.weekOfMonth = get(UCAL_WEEK_OF_MONTH);
    c.weekOfYear = get(UCAL_WEEK_OF_YEAR);
    c.yearForWeekOfYear = get(UCAL_YEAR_WOY);
    return c;
}

int Calendar::component(CalendarUnit unit, Date date) const {
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    int v = cal->get(fieldOf(unit), status);
    // Month is the one field here that ICU counts from 0: June is read as 5 and returned as 6.
    return unit == CalendarUnit::Month ? v + 1 : v;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& c) const {
    std::unique_ptr<icu::Calendar> cal(_impl->prototype->clone());
    // Drops the time the prototype was built with; otherwise fields the caller left out would keep
    // its values. After this, a missing year counts as 1970.
    cal->clear();
    // The shift turns a 1-based month into ICU's: month 13 is set as 12, which the lenient
    // calendar resolves to January of the next year.
    auto set = [&](UCalendarDateFields f, const std::optional<int>& v, int shift = 0) {
        if (v) cal->set(f, *v + shift);
    };
    set(UCAL_ERA, c.era);
    set(UCAL_YEAR, c.year);
    set(UCAL_MONTH, c.month, -1);
    set(UCAL_DATE, c.day);
    // A day of the month decides the date; the week fields count only without one (ICU
    // would otherwise resolve from whichever fields were set last).
    if (!c.day) {
        set(UCAL_YEAR_WOY, c.yearForWeekOfYear);
        set(UCAL_WEEK_OF_YEAR, c.weekOfYear);
        set(UCAL_WEEK_OF_MONTH, c.weekOfMonth);
        set(UCAL_DAY_OF_WEEK, c.weekday);
    }
    set(UCAL_HOUR_OF_DAY, c.hour);
    set(UCAL_MINUTE, c.minute);
    set(UCAL_SECOND, c.second);
    UErrorCode status = U_ZERO_ERROR;
    UDate t = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(t);
}

Date Calendar::dateByAdding(CalendarUnit unit, int amount, Date date) const {
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // ICU pins the day to the target month: 31 January 2025 plus one month is 28 February. On an
    // ICU error the caller gets the date back unmoved.
    cal->add(addFieldOf(unit), amount, status);
    UDate t = cal->getTime(status);
    return U_FAILURE(status) ? date : fromUDate(t);
}

Date Calendar::dateByAddingComponents(const DateComponents& delta, Date date) const {
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // Larger units first, as people count: a month, then the days.
    auto add = [&](UCalendarDateFields f, const std::optional<int>& v) {
        if (v && *v) cal->add(f, *v, status);
    };
    // The order changes the result: 30 January 2025 plus a month and a day goes to 28 February,
    // then 1 March, while the day first would end on 28 February. After an error ICU skips the
    // remaining steps and the original date is returned.
    add(UCAL_ERA, delta.era);
    add(UCAL_YEAR, delta.year);
    add(UCAL_YEAR_WOY, delta.yearForWeekOfYear);
    add(UCAL_MONTH, delta.month);
    add(UCAL_WEEK_OF_YEAR, delta.weekOfYear);
    // The two week fields add up: weekOfYear 1 with weekOfMonth 2 moves three weeks. Day and
    // weekday below both move days in the same way.
    add(UCAL_WEEK_OF_YEAR, delta.weekOfMonth);
    add(UCAL_DATE, delta.day);
    add(UCAL_DATE, delta.weekday);
    add(UCAL_HOUR_OF_DAY, delta.hour);
    add(UCAL_MINUTE, delta.minute);
    add(UCAL_SECOND, delta.second);
    UDate t = cal->getTime(status);
    return U_FAILURE(status) ? date : fromUDate(t);
}

Date Calendar::startOfDay(Date date) const {
    auto cal = _impl->at(date);
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    // Without this the result would keep the date's milliseconds, and two moments of one day could
    // get different starts.
    cal->set(UCAL_MILLISECOND, 0);
    // A skipped midnight resolves to the first moment after the gap.
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    UErrorCode status = U_ZERO_ERROR;
    UDate t = cal->getTime(status);
    return U_FAILURE(status) ? date : fromUDate(t);
}

int Calendar::daysInMonth(Date date) const {
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    return cal->getActualMaximum(UCAL_DATE, status);
}

int Calendar::difference(CalendarUnit unit, Date from, Date to) const {
    auto cal = _impl->at(from);
    UErrorCode status = U_ZERO_ERROR;
    // Counts full steps, moving the clone along: from 1 January 00:00 to 2 January 12:00 is 1 in
    // days and 36 in hours. An error counts as 0.
    int n = cal->fieldDifference(toUDate(to), addFieldOf(unit), status);
    return U_FAILURE(status) ? 0 : n;
}

std::optional<int> Calendar::ordinality(CalendarUnit smaller, CalendarUnit larger, Date date) const {
    using U = CalendarUnit;
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    bool dayLike = smaller == U::Day || smaller == U::Weekday;
    bool weekLike = larger == U::WeekOfMonth || larger == U::WeekOfYear;
    // Counted from the locale's first weekday: where weeks start on Monday, a Wednesday is 3 here,
    // though component() gives 4 for Weekday.
    if (dayLike && weekLike) return cal->get(UCAL_DOW_LOCAL, status);
    if (smaller == U::Day && larger == U::Month) return cal->get(UCAL_DATE, status);
    if (smaller == U::Day && larger == U::Year) return cal->get(UCAL_DAY_OF_YEAR, status);
    // Which occurrence of its weekday the date is within the month: the 15th is always the third,
    // whatever the weekday.
    if (smaller == U::Weekday && larger == U::Month) return cal->get(UCAL_DAY_OF_WEEK_IN_MONTH, status);
    if (smaller == U::Month && larger == U::Year) return cal->get(UCAL_MONTH, status) + 1;
    // ICU counts hours, minutes and seconds from 0, so 00:30 lies in hour 1 of the day.
    if (smaller == U::Hour && larger == U::Day) return cal->get(UCAL_HOUR_OF_DAY, status) + 1;
    if (smaller == U::Minute && larger == U::Hour) return cal->get(UCAL_MINUTE, status) + 1;
    if (smaller == U::Second && larger == U::Minute) return cal->get(UCAL_SECOND, status) + 1;
    return std::nullopt;
}

int Calendar::firstWeekday() const {
    UErrorCode status = U_ZERO_ERROR;
    return _impl->prototype->getFirstDayOfWeek(status);
}

int Calendar::secondsFromGMT(Date date) const {
    auto cal = _impl->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // The standard offset plus the daylight-saving part, in milliseconds: Berlin in July has
    // 3,600,000 of each, returned as 7200.
    int ms = cal->get(UCAL_ZONE_OFFSET, status) + cal->get(UCAL_DST_OFFSET, status);
    return ms / 1000;
}

} // namespace core
