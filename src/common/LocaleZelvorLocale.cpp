#include "common/LocaleZelvorLocale.h"

#include "core/Format.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"

std::string LocaleZelvorLocale::zelvorLocale() {
    std::string language;
    auto languages = core::UserDefaults::standard().stringArrayForKey(core::kAppleLanguagesKey);
    if (languages && !languages->empty()) {
        language = languages->front();
    } else {
        language = core::Locale::preferredLanguages().front();
    }
    // An entry may carry its own region ("de-AT"); only the language goes in front of the
    // country, so the text always has exactly one hyphen between its two parts.
    language = language.substr(0, language.find_first_of("-_"));
    return core::format("%@-%@", language, core::Locale::current().countryCode());
}
