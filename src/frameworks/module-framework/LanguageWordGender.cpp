/*
 * Looks up the gender of a clip word in two fixed lists, and builds those lists for the five
 * languages. genderForWord works on a single table, while tablesByLanguage makes a new map on each
 * call, in which keys 0 to 3 point to one and the same object.
 */
#include "LanguageWordGender.h"

#include <algorithm>

int LanguageWordGender::genderForWord(const std::optional<std::string>& word) const {
    if (!word) return WordGenderNone;
    auto contains = [&](const std::vector<std::string>& words) {
        return std::find(words.begin(), words.end(), *word) != words.end();
    };
    // "mile" gives female with the common table and male with the French one; "Mile" is in neither
    // list and gives none.
    if (contains(_maleWords)) return WordGenderMale;
    if (contains(_femaleWords)) return WordGenderFemale;
    return WordGenderNone;
}

std::map<int, std::shared_ptr<LanguageWordGender>> LanguageWordGender::tablesByLanguage() {
    // English, German, Spanish and Italian share one table; French differs only in that
    // the mile is male.
    auto common = std::make_shared<LanguageWordGender>(
        std::vector<std::string>{"kilometer", "kilometers", "pullUp", "pullUps"},
        std::vector<std::string>{"second", "seconds", "mile", "miles", "minute", "minutes", "kCal", "hour",
                                 "hours"});
    auto french = std::make_shared<LanguageWordGender>(
        std::vector<std::string>{"kilometer", "kilometers", "mile", "miles", "pullUp", "pullUps"},
        std::vector<std::string>{"second", "seconds", "minute", "minutes", "kCal", "hour", "hours"});
    return {{0, common}, {1, common}, {2, common}, {3, common}, {4, french}};
}
