#pragma once
#include "core/Date.h"

#include <string_view>

// A server timestamp held as text: the leading whole number (after blanks and a sign) is the
// milliseconds since 1970; a text that does not start with digits reads as 0, so 1970-01-01.
struct StringServerTimestamp {
    static core::Date serverTimestampValue(std::string_view text);
};
