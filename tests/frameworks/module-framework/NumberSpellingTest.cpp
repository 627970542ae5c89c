/*
 * Checks how a number becomes a list of audio clips in each of five languages, and the two helpers
 * tested beside it: the gender tables for words and the lenient reading of numbers from text. The
 * spelling table is run through one loop that turns each command list into a single string, so a
 * row can state its clips as plain text. The language is a bare index from 0 to 4 throughout, in
 * the order of the table's columns. The tests share no mutable state and can run in any order.
 */
#include "frameworks/module-framework/LanguageWordGender.h"
#include "frameworks/module-framework/TextNumbers.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"

#include <gtest/gtest.h>

namespace {

// Joins the clips with commas, so 101 in English reads "1, hundred, 1". A list with no commands
// gives an empty string, which is how the "-5" row expects nothing to be spoken.
std::string clips(const AudioCommandList& commands) {
    std::string out;
    for (const auto& c : commands) {
        if (!out.empty()) out += ", ";
        out += c->type() == AudioCommandTypePause ? "<pause>" : c->audioText();
    }
    return out;
}

struct SpellingCase {
    const char* number;
    // Changes the form of a final one: 1 is "1" without a gender but "eine" in German when female,
    // and 21 becomes "21e" in French alone.
    int gender;
    // The position is also the language number passed to the module. Each row must fill all five
    // places, since one left out would be a null pointer.
    const char* expected[5]; // English, German, Spanish, Italian, French
};

// The worked results, then the values every language must get right besides them.
const SpellingCase kCases[] = {
    {"1", WordGenderNone, {"1", "1", "1", "1", "1"}},
    {"1", WordGenderFemale, {"1", "eine", "eine", "1", "eine"}},
    {"1", WordGenderMale, {"1", "ein", "ein", "1", "ein"}},
    {"21", WordGenderFemale, {"21", "21", "21", "21", "21e"}},
    {"100", WordGenderNone, {"1, hundred", "ein, hundred", "cien", "hundred", "hundred"}},
    {"101",
     WordGenderFemale,
     {"1, hundred, 1", "ein, hundred, 1", "ciento, 1", "hundred, 1", "hundred, et, eine"}},
    {"250",
     WordGenderNone,
     {"2, hundred, 50", "2, hundred, 50", "2, hundred, 50", "2, hundred, 50", "2, hundred, 50"}},
    {"512",
     WordGenderNone,
     {"5, hundred, 12", "5, hundred, 12", "500, 12", "5, hundred, 12", "5, hundred, 12"}},
    {"1000", WordGenderNone, {"1, thousand", "ein, thousand", "thousand", "mille", "thousand"}},
    {"2005",
     WordGenderNone,
     {"2, thousand, 5", "2, thousand, 5", "2, thousand, 5", "2, thousand, 5", "2, thousand, 5"}},
    {"3.25",
     WordGenderNone,
     {"3, point, 2, 5", "3, point, 2, 5", "3, point, 2, 5", "3, point, 2, 5", "3, point, 2, 5"}},
    {"0", WordGenderNone, {"0", "0", "0", "0", "0"}},
    {"0", WordGenderFemale, {"0", "0", "0", "0", "0"}},
    {"16", WordGenderNone, {"16", "16", "16", "16", "16"}},
    {"21", WordGenderNone, {"21", "21", "21", "21", "21"}},
    {"101",
     WordGenderNone,
     {"1, hundred, 1", "ein, hundred, 1", "ciento, 1", "hundred, 1", "hundred, et, 1"}},
    {"199",
     WordGenderNone,
     {"1, hundred, 99", "ein, hundred, 99", "ciento, 99", "hundred, 99", "hundred, 99"}},
    {"1999",
     WordGenderNone,
     {"1, thousand, 9, hundred, 99", "ein, thousand, 9, hundred, 99", "thousand, 900, 99",
      "mille, 9, hundred, 99", "thousand, 9, hundred, 99"}},
    {"1000000",
     WordGenderNone,
     {"1, thousand, thousand", "ein, thousand, thousand", "thousand, thousand", "mille, thousand",
      "thousand, thousand"}},
    {"21000",
     WordGenderFemale,
     {"21, thousand", "21, thousand", "21, thousand", "21, thousand", "21e, thousand"}},
    {"1101",
     WordGenderMale,
     {"1, thousand, 1, hundred, 1", "ein, thousand, ein, hundred, 1", "thousand, ciento, 1",
      "mille, hundred, 1", "thousand, hundred, et, ein"}},
    {"0.5", WordGenderNone, {"0, point, 5", "0, point, 5", "0, point, 5", "0, point, 5", "0, point, 5"}},
    {"2.05",
     WordGenderNone,
     {"2, point, 0, 5", "2, point, 0, 5", "2, point, 0, 5", "2, point, 0, 5", "2, point, 0, 5"}},
    {"2.0", WordGenderNone, {"2", "2", "2", "2", "2"}},
    {"7x", WordGenderNone, {"7", "7", "7", "7", "7"}},
    {"-5", WordGenderNone, {"", "", "", "", ""}},
};

TEST(NumberSpelling, TableOfWorkedResultsPerLanguage) {
    for (const auto& c : kCases) {
        for (int language = 0; language < 5; ++language) {
            EXPECT_EQ(clips(VoiceFeedbackModule::processNumberForLanguage(language, c.number, c.gender)),
                      c.expected[language])
                << "number " << c.number << " gender " << c.gender << " language " << language;
        }
    }
}

TEST(NumberSpelling, UnknownLanguageSpellsAsEnglish) {
    // 7 lies outside the five languages. 1101 suits this check because its row in the table above
    // reads differently in every language.
    EXPECT_EQ(clips(VoiceFeedbackModule::processNumberForLanguage(7, "1101", WordGenderFemale)),
              "1, thousand, 1, hundred, 1");
}

TEST(NumberSpelling, FrenchFemaleFormsOnlyForTheOnes) {
    for (int n : {21, 31, 41, 51, 61, 81})
        EXPECT_EQ(VoiceFeedbackModule::processNumberFrenchGenderHelperNextWordGender(n, WordGenderFemale)
                      ->audioText(),
                  std::to_string(n) + "e");
    // 11, 71 and 91 also end in 1, but French builds them on eleven, so they have no female form.
    for (int n : {2, 11, 71, 91, 99})
        EXPECT_EQ(VoiceFeedbackModule::processNumberFrenchGenderHelperNextWordGender(n, WordGenderFemale)
                      ->audioText(),
                  std::to_string(n));
    EXPECT_EQ(
        VoiceFeedbackModule::processNumberFrenchGenderHelperNextWordGender(21, WordGenderMale)->audioText(),
        "21");
}

TEST(WordGender, TablesPerLanguage) {
    auto tables = LanguageWordGender::tablesByLanguage();
    // Stops here on a wrong count, because the at() calls below would throw if an index were
    // absent.
    ASSERT_EQ(tables.size(), 5u);
    struct Case {
        int language;
        const char* word;
        int gender;
    };
    // "mile" is female for language 2 but male for 4. Lookup is case-sensitive, so "Minute" finds
    // nothing, and an unlisted word gives no gender rather than an error.
    const Case cases[] = {
        {1, "kilometer", WordGenderMale}, {1, "minute", WordGenderFemale}, {2, "mile", WordGenderFemale},
        {4, "mile", WordGenderMale},      {4, "miles", WordGenderMale},    {4, "minutes", WordGenderFemale},
        {0, "sitUps", WordGenderNone},    {3, "vorAr", WordGenderNone},    {1, "Minute", WordGenderNone},
        {0, "pullUps", WordGenderMale},   {0, "kCal", WordGenderFemale},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tables.at(c.language)->genderForWord(std::string(c.word)), c.gender)
            << c.word << " " << c.language;
    EXPECT_EQ(tables.at(0)->genderForWord(std::nullopt), WordGenderNone);
    // Compares the pointers, so two separate tables with equal contents would fail.
    EXPECT_EQ(tables.at(0), tables.at(3)); // one table shared by the first four languages
}

TEST(TextNumbers, LenientReadings) {
    // The fraction is cut off, not rounded.
    EXPECT_EQ(textIntValue("2.5"), 2);
    EXPECT_EQ(textIntValue("  -12abc"), -12);
    // Text that doesn't start with a number gives 0, which a caller can't tell from a real zero.
    EXPECT_EQ(textIntValue("x12"), 0);
    // Too large a value stops at the largest 32-bit int instead of wrapping round.
    EXPECT_EQ(textIntValue("99999999999999999999"), 2147483647);
    EXPECT_DOUBLE_EQ(textDoubleValue("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(textDoubleValue(" .5x"), 0.5);
    EXPECT_DOUBLE_EQ(textDoubleValue("0.0"), 0.0);
    EXPECT_DOUBLE_EQ(textDoubleValue("toGo0"), 0.0);
    EXPECT_DOUBLE_EQ(textDoubleValue("1e3"), 1000.0);
    // Unlike strtod, which would return infinity here, the word is not accepted as a number.
    EXPECT_DOUBLE_EQ(textDoubleValue("inf"), 0.0);
    EXPECT_DOUBLE_EQ(textDoubleValue("-7"), -7.0);
    EXPECT_DOUBLE_EQ(textDoubleValue("."), 0.0);
}

} // namespace
