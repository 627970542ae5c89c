#pragma once
#include "core/Date.h"

#include <string>

// Points in time as the web service writes them: whole milliseconds since 1970.
struct DateServerTimestamp {
    // The milliseconds since 1970 as "%.0f" text (fractions of a millisecond rounded).
    static std::string serverTimestampString(core::Date date);
};
