/*
 * Checks the printf-like core::format, the number texts and parsers beside it, and formatChecked,
 * which takes its wording from an outside text such as a translation. format always yields a text:
 * arguments that do not fit are converted or replaced. formatChecked instead compares the outside
 * text's placeholders with those of the program's own format, and both with the arguments, and
 * yields nothing when they disagree.
 */
#include "core/Format.h"

#include <clocale>
#include <gtest/gtest.h>
#include <locale.h>
#include <memory>

namespace {

// Stands for any object that %@ can print: its description() supplies the text, directly or
// through a shared pointer, and a null pointer prints as (null).
struct Badge {
    std::string name;
    std::string description() const { return "<" + name + ">"; }
};

TEST(Format, PrintfConversionsAndObjects) {
    EXPECT_EQ(core::format("%d", 42), "42");
    EXPECT_EQ(core::format("%02d:%02d", 5, 7), "05:07");
    // 2.5 lies exactly between 2 and 3 and goes to the even neighbour, so the result is not 3.
    EXPECT_EQ(core::format("%.0f", 2.5), "2");
    EXPECT_EQ(core::format("%.2f", 1.8), "1.80");
    EXPECT_EQ(core::format("%lld", int64_t{1700000000000}), "1700000000000");
    EXPECT_EQ(core::format("%d %@", 3, "Days"), "3 Days");
    EXPECT_EQ(core::format("%@ (%d)", std::string("Level"), 2), "Level (2)");
    EXPECT_EQ(core::format("%d/%d %@", 4, 12, std::string_view("Badges")), "4/12 Badges");
    EXPECT_EQ(core::format("%@ PRO", Badge{"Rizare"}), "<Rizare> PRO");
    EXPECT_EQ(core::format("%@ %@", std::make_shared<Badge>(Badge{"Gold"}), std::shared_ptr<Badge>()),
              "<Gold> (null)");
    EXPECT_EQ(core::format("%x %X %o %u", 255, 255, 8, 7u), "ff FF 10 7");
    EXPECT_EQ(core::format("%c%c", 'o', 'k'), "ok");
    // Width and precision apply to %@ as they do to %s: "ab" is padded on the left to five, "cd"
    // on the right, and "efgh" is cut to two characters.
    EXPECT_EQ(core::format("%5s|%-5@|%.2@", "ab", "cd", "efgh"), "   ab|cd   |ef");
    // The star takes the width from the arguments: 4 is the width and 7 the number printed.
    EXPECT_EQ(core::format("%*d", 4, 7), "   7");
    EXPECT_EQ(core::format("100%%"), "100%");
    EXPECT_EQ(core::format("%e", 12345.678), "1.234568e+04");
}

TEST(Format, PositionalArguments) {
    EXPECT_EQ(core::format("%2$@ %1$d", 7, "Tage"), "Tage 7");
    // A positional argument may be used more than once.
    EXPECT_EQ(core::format("%1$@-%1$@", "x"), "x-x");
}

TEST(Format, ValuesAndMismatchesNeverReadGarbage) {
    EXPECT_EQ(core::format("%@ %@ %@ %@", core::Value(5), core::Value(1.5), core::Value("t"), core::Value()),
              "5 1.5 t (null)");
    EXPECT_EQ(core::format("%d", core::Value(9)), "9");
    EXPECT_EQ(core::format("%@", core::Value(core::Array{1, "a"})), "[1,\"a\"]");
    EXPECT_EQ(core::format("%@", core::Date(0)), "1970-01-01 00:00:00 +0000");
    // Numbers to %@ print as text; texts to %d as their number or 0; missing arguments.
    EXPECT_EQ(core::format("%@ %@", 12, 0.25), "12 0.25");
    // The argument's real type decides, not the conversion: "17" is parsed to 17, and "x", which
    // is no number, becomes 0 instead of a pointer being read as an integer.
    EXPECT_EQ(core::format("%d %d", "17", "x"), "17 0");
    EXPECT_EQ(core::format("%d %@ %f", 1), "1 (null) 0.000000");
    EXPECT_EQ(core::format("%f", 3), "3.000000");
    // A conversion we do not write stays as text and consumes nothing.
    EXPECT_EQ(core::format("%n%d", 5), "%n5");
}

// German writes a decimal comma, so a formatter that followed the locale would give 1234,50.
TEST(Format, NumbersIgnoreTheProcessLocale) {
    locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // uselocale switches the calling thread only. Both texts are made while it is in force, and
    // the old locale is put back before the German one is freed, since a locale in use must not be
    // freed.
    locale_t old = ::uselocale(german);
    std::string text = core::format("%.2f %g", 1234.5, 0.5);
    std::string number = core::numberText(2.75, 1);
    ::uselocale(old);
    ::freelocale(german);
    EXPECT_EQ(text, "1234.50 0.5");
    EXPECT_EQ(number, "2.8");
}

TEST(Format, NumberTexts) {
    EXPECT_EQ(core::numberText(1.8, 2), "1.80");
    // The sign stays although the value rounds to zero.
    EXPECT_EQ(core::numberText(-0.004, 2), "-0.00");
    EXPECT_EQ(core::numberText(0.1), "0.1");
    EXPECT_EQ(core::numberText(3.0), "3");
    EXPECT_EQ(core::parseNumber("1.5e3"), 1500.0);
    EXPECT_EQ(core::parseNumber("+2.5"), 2.5);
    EXPECT_EQ(core::parseNumber("-0.25"), -0.25);
    // The whole text must be a number with a point and at most one sign; surrounding spaces, a
    // decimal comma and the words nan and inf are refused.
    for (const char* bad : {"", "1,5", "1.5 ", " 1", "abc", "nan", "inf", "+-1", "--1"}) {
        EXPECT_EQ(core::parseNumber(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(core::parseInteger("-42"), -42);
    EXPECT_EQ(core::parseInteger("9223372036854775807"), INT64_MAX);
    // One above INT64_MAX yields nothing instead of being clamped or wrapped.
    EXPECT_EQ(core::parseInteger("9223372036854775808"), std::nullopt);
    EXPECT_EQ(core::parseInteger("4.2"), std::nullopt);
}

TEST(FormatChecked, FormatsAnOutsideTextWithTheSamePlaceholders) {
    // The outside text comes first and the program's own format second; the arguments follow.
    EXPECT_EQ(core::formatChecked("%d %@", "%d %@", 3, "Tage"), "3 Tage");
    // Translations may reorder by position and change widths or precision.
    EXPECT_EQ(core::formatChecked("%2$@: %1$d", "%d %@", 3, "Tage"), "Tage: 3");
    EXPECT_EQ(core::formatChecked("%.1f km", "%.2f km", 1.25), "1.2 km");
    // Conversions are compared by kind, not letter by letter: %ld may stand for %d, and in the
    // next line %s for %@.
    EXPECT_EQ(core::formatChecked("%ld Punkte", "%d points", 5), "5 Punkte");
    EXPECT_EQ(core::formatChecked("%s!", "%@!", "Hallo"), "Hallo!");
    EXPECT_EQ(core::formatChecked("100%% geschafft", "100%% done"), "100% geschafft");
}

TEST(FormatChecked, MismatchedOutsideTextIsRefused) {
    struct Case {
        const char* outside;
        const char* why;
    };
    // Each text is measured against "%d %@". Leaving a placeholder out is refused as well as
    // adding one, and positions must run without a gap: with 1 and 3 the second argument would
    // have no known type.
    const Case cases[] = {
        {"%@ %d", "kinds swapped"},
        {"%d %d", "text argument read as a number"},
        {"%d", "argument left out"},
        {"%d %@ %@", "argument added"},
        {"%d %@ %n", "writing conversion"},
        {"%d %@ %s", "extra text argument"},
        {"%p %@", "pointer instead of number"},
        {"%1$d %@", "positional and sequential mixed"},
        {"%1$d %3$@", "gap in positions"},
        {"%d %99999@", "absurd width"},
        {"%d %@ %", "dangling percent"},
        {"%f %@", "floating instead of integer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::formatChecked(c.outside, "%d %@", 3, "Tage"), std::nullopt) << c.why;
        // placeholdersMatch judges the two texts alone, without arguments, and has to agree with
        // formatChecked.
        EXPECT_FALSE(core::placeholdersMatch(c.outside, "%d %@")) << c.why;
    }
    // The program's own format must fit its arguments too.
    EXPECT_EQ(core::formatChecked("%d", "%d", 1, 2), std::nullopt);
}

} // namespace
