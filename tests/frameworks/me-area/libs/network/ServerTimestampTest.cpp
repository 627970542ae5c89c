// Points in time as the web service writes them: whole milliseconds since 1970.
#include "frameworks/me-area/libs/network/DateServerTimestamp.h"
#include "frameworks/me-area/libs/network/NumberServerTimestamp.h"
#include "frameworks/me-area/libs/network/StringServerTimestamp.h"

#include <gtest/gtest.h>

namespace {

// Checks the conversions between dates and the service's milliseconds, from a date to text and
// from a number or a text back to a date.
TEST(ServerTimestamp, datesAreWrittenAsWholeMilliseconds) {
    EXPECT_EQ(DateServerTimestamp::serverTimestampString(core::Date(1355000000.25)), "1355000000250");
    EXPECT_EQ(DateServerTimestamp::serverTimestampString(core::Date(0)), "0");
    EXPECT_EQ(DateServerTimestamp::serverTimestampString(core::Date(-1.5)), "-1500");
    // 1000.6 milliseconds are rounded to 1001, not cut to 1000.
    EXPECT_EQ(DateServerTimestamp::serverTimestampString(core::Date(1.0006)), "1001");
}

TEST(ServerTimestamp, numbersAndTextsOfTheSameDigitsGiveTheSameDate) {
    EXPECT_EQ(NumberServerTimestamp::serverTimestampValue(1355000000250), core::Date(1355000000.25));
    EXPECT_EQ(StringServerTimestamp::serverTimestampValue("1355000000250"),
              NumberServerTimestamp::serverTimestampValue(1355000000250));
    struct Case {
        const char* text;
        int64_t milliseconds;
    };
    // Reading skips leading spaces, takes a sign and stops at the first character that is no
    // digit, so "1e3" gives 1. Text without digits gives 0, and values out of range stop at the
    // nearest 64-bit limit.
    for (Case c : {Case{" 42abc", 42}, Case{"-1500", -1500}, Case{"+7", 7}, Case{"abc", 0}, Case{"", 0},
                   Case{"1e3", 1}, Case{"99999999999999999999", INT64_MAX},
                   Case{"-99999999999999999999", INT64_MIN}, Case{"-9223372036854775808", INT64_MIN}}) {
        EXPECT_EQ(StringServerTimestamp::serverTimestampValue(c.text),
                  NumberServerTimestamp::serverTimestampValue(c.milliseconds))
            << c.text;
    }
}

} // namespace
