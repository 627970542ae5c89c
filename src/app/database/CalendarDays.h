#pragma once
#include "core/Calendar.h"
#include "core/Date.h"

// The calendar day of dates in the device calendar, for code that asks for many dates in
// date order: it keeps the span of the last day found, so dates within it cost no calendar
// work.
class CalendarDays {
public:
    struct Day {
        int year = 0;
        int month = 0;
        int day = 0;
        // 20140307 for 7 March 2014.
        int numeric() const { return year * 10000 + month * 100 + day; }
    };

    CalendarDays();
    Day dayOf(core::Date date);

private:
    core::Calendar _calendar;
    core::Date _start;
    core::Date _end; // exclusive
    Day _day;
};
