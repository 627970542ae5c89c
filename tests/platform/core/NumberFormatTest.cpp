/*
 * Checks locale-dependent number formatting and parsing, and the change of letter case by a
 * locale's rules. The expected texts are exact, so separators that look alike, such as a narrow
 * no-break space and a plain one, count as different.
 */
#include "core/NumberFormat.h"
#include "core/TextCase.h"

#include <gtest/gtest.h>

namespace {

using core::NumberFormatter;
using core::TextCase;

TEST(NumberFormat, DecimalWithTheLocalesGrouping) {
    struct Case {
        const char* locale;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"en_US", 1234567.891, "1,234,567.891"},
        {"de_DE", 1234567.891, "1.234.567,891"},
        {"de_CH", 1234567.5, "1’234’567.5"},
        {"fr_FR", 1234.5, "1\u202F234,5"},
        {"en_US", 0.12345, "0.123"},
        {"en_US", -42, "-42"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberFormatter::decimal(c.locale).string(c.value), c.text) << c.locale;
    }
    // The integer goes in as int64_t: as a double, 2^53 + 1 would lose its last digit.
    EXPECT_EQ(NumberFormatter::decimal("en_US").string(int64_t{9007199254740993}), "9,007,199,254,740,993");
    auto twoDigits = NumberFormatter::decimal("en_US");
    // The setters return the formatter, so they chain and change twoDigits itself.
    twoDigits.setMinimumFractionDigits(2).setMaximumFractionDigits(2).setUsesGroupingSeparator(false);
    EXPECT_EQ(twoDigits.string(1234.5), "1234.50");
}

TEST(NumberFormat, ParsingNeedsTheWholeText) {
    auto us = NumberFormatter::decimal("en_US");
    EXPECT_EQ(us.number("1,234.5"), 1234.5);
    EXPECT_EQ(us.number("-0.25"), -0.25);
    EXPECT_EQ(NumberFormatter::decimal("de_DE").number("1.234,5"), 1234.5);
    // "12abc" and "1.2.3" start with a readable number; accepting that prefix would hide the rest.
    for (const char* bad : {"", "abc", "12abc", "1.2.3"}) {
        EXPECT_EQ(us.number(bad), std::nullopt) << bad;
    }
}

TEST(TextCase, FollowsTheLocalesRules) {
    EXPECT_EQ(TextCase::upper("or", "en_US"), "OR");
    // Case mapping can change the length: one ß becomes two letters.
    EXPECT_EQ(TextCase::upper("straße", "de_DE"), "STRASSE");
    EXPECT_EQ(TextCase::upper("istanbul", "tr_TR"), "İSTANBUL");
    EXPECT_EQ(TextCase::upper("istanbul", "en_US"), "ISTANBUL");
    EXPECT_EQ(TextCase::lower("ISTANBUL", "tr_TR"), "ıstanbul");
    EXPECT_EQ(TextCase::lower("ÄRGER", "de_DE"), "ärger");
    // A hyphen starts a new word, and letters after the first are lowered.
    EXPECT_EQ(TextCase::capitalized("hello wORLD of sit-ups", "en_US"), "Hello World Of Sit-Ups");
}

} // namespace
