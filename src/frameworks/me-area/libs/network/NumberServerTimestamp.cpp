/*
 * Scales server milliseconds by 0.001 for the date: 1500 becomes 1.5.
 */
#include "frameworks/me-area/libs/network/NumberServerTimestamp.h"

core::Date NumberServerTimestamp::serverTimestampValue(int64_t milliseconds) {
    return core::Date(static_cast<double>(milliseconds) * 0.001);
}
