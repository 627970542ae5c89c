/*
 * Turns flags and dates into text; a date 1.5 seconds after 1970 becomes "1500".
 */
#include "frameworks/me-area/libs/network/ZVServerTools.h"

#include "core/Format.h"

std::string ZVServerTools::stringForBOOL(bool value) {
    return value ? "true" : "false";
}

std::string ZVServerTools::stringForTimestamp(core::Date date) {
    return core::format("%.0f", date.timeIntervalSince1970() * 1000.0);
}
