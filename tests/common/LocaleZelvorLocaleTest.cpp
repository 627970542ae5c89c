/*
 * Checks that the locale code is the first preferred language and the current locale's country,
 * joined by one hyphen. The inputs are process-wide overrides, which TearDown lifts, while the
 * TempDataRoot member keeps the user defaults written here apart from other tests.
 */
#include "common/LocaleZelvorLocale.h"

#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "platform/core/TempDataRoot.h"

#include <gtest/gtest.h>

namespace {

class LocaleZelvorLocaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }
    TempDataRoot root;
};

TEST_F(LocaleZelvorLocaleTest, FirstPreferredLanguageAndTheLocalesCountry) {
    core::Locale::setCurrentIdentifier("de_AT");
    core::Locale::setPreferredLanguages(std::vector<std::string>{"de", "en"});
    EXPECT_EQ(LocaleZelvorLocale::zelvorLocale(), "de-AT");

    core::Locale::setCurrentIdentifier("en_US");
    EXPECT_EQ(LocaleZelvorLocale::zelvorLocale(), "de-US") << "read afresh on every call";

    // The user defaults' own "AppleLanguages" wins over the environment's languages.
    core::UserDefaults::standard().setObjectForKey(core::Array{"fr", "de"}, core::kAppleLanguagesKey);
    EXPECT_EQ(LocaleZelvorLocale::zelvorLocale(), "fr-US");
}

TEST_F(LocaleZelvorLocaleTest, OneHyphenEvenWhenTheLanguageCarriesARegion) {
    core::Locale::setCurrentIdentifier("de_AT");
    // The language's own region is dropped, whichever separator it uses: "de-CH" with the locale
    // "de_AT" gives "de-AT", not "de-CH-AT" or "de-CH".
    for (const char* language : {"de-AT", "de_AT", "de-CH"}) {
        core::Locale::setPreferredLanguages(std::vector<std::string>{language});
        EXPECT_EQ(LocaleZelvorLocale::zelvorLocale(), "de-AT") << language;
    }
}

} // namespace
