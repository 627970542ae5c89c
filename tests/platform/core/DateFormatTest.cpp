/*
 * Checks that DateFormatter turns one fixed instant into text and reads text back into instants. A
 * formatter is made from an exact pattern, from a template that the locale arranges, or from a
 * date style and a time style, and each is given its locale and time zone, so the expected texts
 * do not hang on the machine's settings. The last test shares one formatter between threads and
 * asks the current calendar alongside it.
 */
#include "core/DateFormat.h"
#include "core/Calendar.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using core::Date;
using core::DateFormatter;
using core::DateStyle;

// The date lies after the American change to summer time and one day before the European one: New
// York is at UTC-4 and Berlin still at UTC+1, so 13:25 reads 09:25 and 14:25.
const Date kSaturday(1774704300); // 2026-03-28 13:25:00 UTC

TEST(DateFormat, FixedPatternsInATimeZone) {
    EXPECT_EQ(DateFormatter::withPattern("MM/dd/yyyy", "en_US", "UTC").string(kSaturday), "03/28/2026");
    EXPECT_EQ(DateFormatter::withPattern("yyyy.MM.dd HH:mm:ss", "en", "Europe/Berlin").string(kSaturday),
              "2026.03.28 14:25:00");
    EXPECT_EQ(DateFormatter::withPattern("HH:mm", "en", "America/New_York").string(kSaturday), "09:25");
    // German does not shorten this month, so MMM gives the full name here.
    EXPECT_EQ(DateFormatter::withPattern("MMM y", "de_DE", "UTC").string(kSaturday), "März 2026");
    EXPECT_EQ(DateFormatter::withPattern("MMMM y", "en_US", "UTC").string(kSaturday), "March 2026");
    EXPECT_EQ(DateFormatter::withPattern("y", "en_US", "UTC").string(kSaturday), "2026");
}

// A pattern without a time yields midnight in the formatter's zone: 1774656000 is kSaturday less
// 48300 seconds (13 h 25 min). Berlin's midnight comes an hour before that of UTC, hence the 3600
// taken off at the end.
TEST(DateFormat, ParsingIsStrictAndWhole) {
    auto format = DateFormatter::withPattern("MM/dd/yyyy", "en_US", "UTC");
    EXPECT_EQ(format.date("03/28/2026"), Date(1774656000));
    EXPECT_EQ(format.date("02/29/2024"), Date(1709164800));
    // A lenient parser would roll 02/30 over into March and month 13 into the next year, and would
    // ignore the text after a complete date; here each of these yields no date.
    for (const char* bad : {"02/30/2026", "13/01/2026", "03/28/2026 extra", "2026-03-28", ""}) {
        EXPECT_EQ(format.date(bad), std::nullopt) << bad;
    }
    // The time zone of the formatter places the parsed day.
    EXPECT_EQ(DateFormatter::withPattern("MM/dd/yyyy", "en_US", "Europe/Berlin").date("03/28/2026"),
              Date(1774656000 - 3600));
}

// A skeleton only names the wanted fields; their order in it means nothing. The locale chooses
// order, punctuation and width: "dM" becomes 3/28 in en_US but 28.3. in de_DE.
TEST(DateFormat, TemplatesGiveEachLocaleItsOwnPattern) {
    struct Case {
        const char* skeleton;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {"EdMMM", "en_US", "Sat, Mar 28"}, {"EdMMM", "de_DE", "Sa., 28. März"},
        {"dM", "en_US", "3/28"},           {"dM", "de_DE", "28.3."},
        {"MMMyyyy", "en_US", "Mar 2026"},  {"MMMyyyy", "fr_FR", "mars 2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateFormatter::withTemplate(c.skeleton, c.locale, "UTC").string(kSaturday), c.text)
            << c.skeleton << " " << c.locale << " "
            << DateFormatter::patternFromTemplate(c.skeleton, c.locale);
    }
    EXPECT_EQ(DateFormatter::patternFromTemplate("EdMMM", "en_US"), "EEE, MMM d");
}

TEST(DateFormat, LocaleStyles) {
    // ICU writes a narrow no-break space before AM/PM.
    EXPECT_EQ(DateFormatter::withStyles(DateStyle::None, DateStyle::Short, "en_US", "UTC").string(kSaturday),
              "1:25\u202FPM");
    EXPECT_EQ(DateFormatter::withStyles(DateStyle::None, DateStyle::Short, "de_DE", "UTC").string(kSaturday),
              "13:25");
    EXPECT_EQ(DateFormatter::withStyles(DateStyle::Medium, DateStyle::None, "en_US", "UTC").string(kSaturday),
              "Mar 28, 2026");
    EXPECT_EQ(DateFormatter::withStyles(DateStyle::Medium, DateStyle::None, "de_DE", "UTC").string(kSaturday),
              "28.03.2026");
    // With neither a date nor a time asked for, the result is empty text and not some default
    // format.
    EXPECT_EQ(DateFormatter::withStyles(DateStyle::None, DateStyle::None, "en_US", "UTC").string(kSaturday),
              "");
}

TEST(DateFormat, OneFormatterSharedBetweenThreads) {
    auto format = DateFormatter::withTemplate("EdMMM", "en_US", "Europe/Berlin");
    std::vector<std::thread> threads;
    // One counter for each thread: no two threads write the same element, so the counts need no
    // lock, and they are read only after the joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                if (format.string(kSaturday) != "Sat, Mar 28") ++wrong[t];
                if (core::Calendar::current().daysInMonth(kSaturday) != 31) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
