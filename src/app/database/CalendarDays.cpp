/*
 * Finds the calendar day of a date in three steps, cheapest first: the last day this object
 * returned, the days remembered on this thread, then the calendar itself. Thread-local storage
 * means no lock is needed.
 */
#include "app/database/CalendarDays.h"

#include <map>
#include <string>
#include <utility>

namespace {

// At this size the whole map is dropped and filled afresh.
constexpr size_t kMaximumRememberedDays = 50000;

struct KnownDays {
    std::string timeZoneId;
    // By start: the end of the day (exclusive) and the day.
    std::map<double, std::pair<double, CalendarDays::Day>> spans;
};

thread_local KnownDays known;

} // namespace

CalendarDays::CalendarDays() {
    auto zone = core::Calendar::defaultTimeZoneId();
    // The zone is compared only here, on construction.
    if (zone != known.timeZoneId) {
        known.spans.clear();
        known.timeZoneId = std::move(zone);
    }
}

CalendarDays::Day CalendarDays::dayOf(core::Date date) {
    const double t = date.timeIntervalSince1970();
    if (t >= _start && t < _end) return _day;
    // The entry before the first later start is the only candidate; its end must still be checked,
    // as unknown days leave gaps.
    auto it = known.spans.upper_bound(t);
    if (it != known.spans.begin() && t < std::prev(it)->second.first) {
        --it;
        _start = it->first;
        _end = it->second.first;
        _day = it->second.second;
        return _day;
    }
    if (!_calendar) _calendar.emplace(core::Calendar::current());
    const auto c = _calendar->components(date);
    _day = Day{c.year.value_or(0), c.month.value_or(0), c.day.value_or(0)};
    // The day's own span, so that days of 23 or 25 hours are measured right.
    const core::Date start = _calendar->startOfDay(date);
    const core::Date end = _calendar->dateByAdding(core::CalendarUnit::Day, 1, start);
    if (date >= start && date < end) {
        _start = start.timeIntervalSince1970();
        _end = end.timeIntervalSince1970();
        if (known.spans.size() >= kMaximumRememberedDays) known.spans.clear();
        known.spans.emplace(_start, std::make_pair(_end, _day));
    } else {
        // The empty span matches no date, so a day whose span misses the date is returned but not
        // remembered.
        _start = _end = 0;
    }
    return _day;
}
