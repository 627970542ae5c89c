#include "app/database/CalendarDays.h"

CalendarDays::CalendarDays()
    : _calendar(core::Calendar::current()) {}

CalendarDays::Day CalendarDays::dayOf(core::Date date) {
    if (date >= _start && date < _end) return _day;
    const auto c = _calendar.components(date);
    _day = Day{c.year.value_or(0), c.month.value_or(0), c.day.value_or(0)};
    // The day's own span, so that a day of 23 or 25 hours is measured right.
    _start = _calendar.startOfDay(date);
    _end = _calendar.dateByAdding(core::CalendarUnit::Day, 1, _start);
    if (!(date >= _start && date < _end)) _start = _end = date; // do not keep a span that misses
    return _day;
}
