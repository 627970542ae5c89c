/*
 * Turns seconds since 1970 into millisecond text, so 1.5 becomes "1500".
 */
#include "frameworks/me-area/libs/network/DateServerTimestamp.h"

#include "core/Format.h"

std::string DateServerTimestamp::serverTimestampString(core::Date date) {
    return core::format("%.0f", date.timeIntervalSince1970() * 1000.0);
}
