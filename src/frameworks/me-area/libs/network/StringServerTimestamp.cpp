/*
 * Parses the leading whole number of a text by hand and passes it on to NumberServerTimestamp as
 * milliseconds.
 */
#include "frameworks/me-area/libs/network/StringServerTimestamp.h"

#include "frameworks/me-area/libs/network/NumberServerTimestamp.h"

#include <cstdint>

core::Date StringServerTimestamp::serverTimestampValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated negatively so that INT64_MIN fits; too many digits hold the limit.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. Division rounds toward
        // zero, which makes the limit exact: after 922337203685477580 an 8 still fits and a 9 does
        // not.
        if (value < (INT64_MIN + digit) / 10) {
            value = INT64_MIN;
            break;
        }
        value = value * 10 - digit;
    }
    // INT64_MIN has no positive counterpart, so without a minus sign it becomes INT64_MAX.
    if (!negative) value = value == INT64_MIN ? INT64_MAX : -value;
    return NumberServerTimestamp::serverTimestampValue(value);
}
