#pragma once
#include <string>

// The language-and-country text that the web-service client sends as "X-Locale" and the
// gamification module keeps with its last update.
struct LocaleZelvorLocale {
    // "<language>-<country>": the first preferred language ("AppleLanguages" of the user
    // defaults) and the current locale's country code, as in "de-AT". Read afresh each call.
    static std::string zelvorLocale();
};
