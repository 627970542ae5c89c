#pragma once
#include "core/Date.h"

#include <string>

// Text forms the web service uses for flags and points in time.
struct ZVServerTools {
    // "true" or "false".
    static std::string stringForBOOL(bool value);
    // Milliseconds since 1970 as a whole number ("%.0f").
    static std::string stringForTimestamp(core::Date date);
};
