#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A locale by its identifier ("en_US", "de_AT", "fr"). The current locale and the user's
// preferred languages come from the environment unless set here (a command-line option,
// tests): the locale from LC_ALL, else LANG; the languages as gettext takes them, from
// LANGUAGE and the messages' locale (LC_ALL, else LC_MESSAGES, else LANG).
class Locale {
public:
    // Accepts POSIX forms ("de_DE.UTF-8@euro") and language tags ("de-DE").
    explicit Locale(std::string_view identifier);

    static Locale current();
    // Replaces the current locale; none goes back to the environment.
    static void setCurrentIdentifier(std::optional<std::string> identifier);

    // The user's languages, most wanted first: "de" for LANG=de_DE, "de-AT" for an entry
    // de_AT of LANGUAGE. Never empty ("en" when nothing is set).
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::optional<std::vector<std::string>> languages);

    const std::string& identifier() const { return _identifier; }
    std::string languageCode() const;
    // The region ("US"); empty when the identifier names none.
    std::string countryCode() const;
    // False where the customary units are miles and pounds (the United States, Liberia).
    bool usesMetricSystem() const;

private:
    std::string _identifier;
};

} // namespace core
