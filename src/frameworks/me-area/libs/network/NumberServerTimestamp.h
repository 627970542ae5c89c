#pragma once
#include "core/Date.h"

#include <cstdint>

// A server timestamp held as a number: milliseconds since 1970.
struct NumberServerTimestamp {
    static core::Date serverTimestampValue(int64_t milliseconds);
};
