/*
 * Checks how the current locale and the list of preferred languages are derived from the
 * environment, how explicit overrides replace both, and what a Locale tells from its identifier
 * alone. The environment belongs to the whole process, so the tests change it through a guard
 * object whose destructor puts the old values back. The overrides are process state too, but the
 * guard does not cover them, so they are cleared by hand.
 */
#include "core/Locale.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

using core::Locale;

// Sets environment variables for a test and restores them afterwards.
class ScopedEnv {
public:
    // A null value unsets the variable, which differs from setting it to an empty string.
    void set(const char* name, const char* value) {
        // Only the first call for a name saves the old value. A second call would otherwise record
        // the test's own value and restore that.
        if (!_saved.count(name)) {
            const char* old = std::getenv(name);
            // The text is copied because a later setenv may invalidate the pointer getenv
            // returned.
            _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto& [name, value] : _saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // An empty optional means the variable was not set before, so the destructor unsets it again.
    std::map<std::string, std::optional<std::string>> _saved;
};

// The formats follow LC_ALL, else LANG; the languages of the texts are taken as gettext takes
// them: LANGUAGE's list, where the messages' locale (LC_ALL, else LC_MESSAGES, else LANG) is a
// real one, and that locale's language.
TEST(Locale, CurrentAndPreferredLanguagesFromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        const char* identifier;
        std::vector<std::string> preferred;
    };
    // In the fr_CH row the identifier loses ".UTF-8@euro", the LANGUAGE entries come first with
    // hyphens for underscores, and the locale's own "fr" is appended. In the "de:en" row "en" is
    // already listed, so it is not added twice. Where the messages' locale is C, the result is
    // "en" whatever LANGUAGE says.
    const Case cases[] = {
        {nullptr, nullptr, "de_DE", nullptr, "de_DE", {"de"}},
        {nullptr, nullptr, "de_AT.UTF-8", nullptr, "de_AT", {"de"}},
        {nullptr, nullptr, "fr_CH.UTF-8@euro", "fr_CH:de_CH:en", "fr_CH", {"fr-CH", "de-CH", "en", "fr"}},
        {nullptr, nullptr, "en_US.UTF-8", "de:en", "en_US", {"de", "en"}},
        {"es_ES.UTF-8", nullptr, "en_US.UTF-8", nullptr, "es_ES", {"es"}},
        {nullptr, nullptr, "C.UTF-8", "de", "en_US", {"en"}}, // LANGUAGE counts only with a real locale
        {nullptr, nullptr, nullptr, nullptr, "en_US", {"en"}},
        // The messages' own locale, between LC_ALL and LANG; the formats keep LANG's.
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", nullptr, "en_US", {"de"}},
        {"es_ES.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", nullptr, "es_ES", {"es"}},
        {nullptr, "fr_FR.UTF-8", "C.UTF-8", "it", "en_US", {"it", "fr"}},
        {nullptr, "C", "de_DE.UTF-8", "fr", "de_DE", {"en"}},
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", nullptr, "en_US", {"en"}},
    };
    for (const Case& c : cases) {
        // A new guard for each row restores the environment before the next one. The row sets or
        // unsets all four variables, so nothing from the machine's own settings takes part.
        ScopedEnv env;
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        env.set("LANGUAGE", c.language);
        // A std::string must not be built from a null pointer, so unset variables are shown as
        // "-".
        const std::string shown = std::string(c.lcAll ? c.lcAll : "-") + " " +
                                  (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-") + " " +
                                  (c.language ? c.language : "-");
        EXPECT_EQ(Locale::current().identifier(), c.identifier) << shown;
        EXPECT_EQ(Locale::preferredLanguages(), c.preferred) << shown;
    }
}

TEST(Locale, OverridesWinOverTheEnvironment) {
    ScopedEnv env;
    env.set("LC_ALL", nullptr);
    env.set("LC_MESSAGES", nullptr);
    env.set("LANG", "de_DE.UTF-8");
    Locale::setCurrentIdentifier("en_GB");
    Locale::setPreferredLanguages(std::vector<std::string>{"it", "en"});
    EXPECT_EQ(Locale::current().identifier(), "en_GB");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"it", "en"}));
    // Passing nullopt drops the override, and the environment counts again. The checks above are
    // EXPECTs, so a mismatch there still reaches these resets.
    Locale::setCurrentIdentifier(std::nullopt);
    Locale::setPreferredLanguages(std::nullopt);
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"de"}));
}

TEST(Locale, CountryLanguageAndMeasurementSystem) {
    struct Case {
        const char* id;
        const char* language;
        const char* country;
        bool metric;
    };
    // The es-MX row shows that a hyphen separates as well as an underscore. A bare "fr" has an
    // empty country and counts as metric.
    const Case cases[] = {
        {"en_US", "en", "US", false}, {"de_AT", "de", "AT", true},  {"en_GB", "en", "GB", true},
        {"es-MX", "es", "MX", true},  {"en_LR", "en", "LR", false}, {"fr", "fr", "", true},
    };
    for (const Case& c : cases) {
        Locale locale(c.id);
        EXPECT_EQ(locale.languageCode(), c.language) << c.id;
        EXPECT_EQ(locale.countryCode(), c.country) << c.id;
        EXPECT_EQ(locale.usesMetricSystem(), c.metric) << c.id;
    }
}

} // namespace
