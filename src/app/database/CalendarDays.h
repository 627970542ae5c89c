#pragma once
#include "core/Calendar.h"
#include "core/Date.h"

#include <optional>

// The calendar day of dates in the device calendar, for code that asks for many dates (the
// statistics of thousands of workouts). Every day found is remembered with its exact span on
// this thread (until the device's time zone changes), so a date within a known day costs no
// calendar work.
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
    std::optional<core::Calendar> _calendar; // made on the first day not yet known
    double _start = 0;
    double _end = 0; // exclusive
    Day _day;
};
