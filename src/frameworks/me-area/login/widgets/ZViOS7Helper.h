#pragma once
#include "core/Date.h"

namespace ui {
class ViewController;
}

// What every screen of the login flow does when it loads (the older layout: content below the
// bars, an opaque navigation bar), and the calendar-date conversion of the birthday step.
class ZViOS7Helper {
public:
    // No extended layout edges, so the content starts below the bars; the navigation bar of
    // the screen's stack becomes opaque.
    static void revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(ui::ViewController& controller);

    // The moment whose UTC calendar date and time equal the local ones of the date (seconds
    // since 1970 truncated to whole seconds, plus the system time zone's offset at that date):
    // a day picked at local midnight becomes midnight UTC of that day, whatever the time zone.
    static core::Date timeZoneIndependentDateFromDate(core::Date date);
    // The inverse shift, with the offset taken at the given date.
    static core::Date dateFromTimeZoneIndependentDate(core::Date date);
};
