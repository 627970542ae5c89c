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
    void set(const char* name, const char* value) {
        if (!_saved.count(name)) {
            const char* old = std::getenv(name);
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
    std::map<std::string, std::optional<std::string>> _saved;
};

TEST(Locale, CurrentAndPreferredLanguagesFromTheEnvironment) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* language;
        const char* identifier;
        std::vector<std::string> preferred;
    };
    const Case cases[] = {
        {nullptr, "de_DE", nullptr, "de_DE", {"de"}},
        {nullptr, "de_AT.UTF-8", nullptr, "de_AT", {"de"}},
        {nullptr, "fr_CH.UTF-8@euro", "fr_CH:de_CH:en", "fr_CH", {"fr-CH", "de-CH", "en", "fr"}},
        {nullptr, "en_US.UTF-8", "de:en", "en_US", {"de", "en"}},
        {"es_ES.UTF-8", "en_US.UTF-8", nullptr, "es_ES", {"es"}},
        {nullptr, "C.UTF-8", "de", "en_US", {"en"}}, // LANGUAGE counts only with a real locale
        {nullptr, nullptr, nullptr, "en_US", {"en"}},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("LC_ALL", c.lcAll);
        env.set("LANG", c.lang);
        env.set("LANGUAGE", c.language);
        EXPECT_EQ(Locale::current().identifier(), c.identifier) << (c.lang ? c.lang : "-");
        EXPECT_EQ(Locale::preferredLanguages(), c.preferred) << (c.lang ? c.lang : "-");
    }
}

TEST(Locale, OverridesWinOverTheEnvironment) {
    ScopedEnv env;
    env.set("LC_ALL", nullptr);
    env.set("LANG", "de_DE.UTF-8");
    Locale::setCurrentIdentifier("en_GB");
    Locale::setPreferredLanguages(std::vector<std::string>{"it", "en"});
    EXPECT_EQ(Locale::current().identifier(), "en_GB");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"it", "en"}));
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
