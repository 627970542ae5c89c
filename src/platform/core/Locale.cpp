#include "core/Locale.h"

#include <cstdlib>
#include <mutex>
#include <unicode/locid.h>
#include <unicode/ulocdata.h>

namespace core {
namespace {

std::mutex gLocaleMutex;
std::optional<std::string> gCurrent;
std::optional<std::vector<std::string>> gPreferred;

std::string localeVariable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// "de_DE.UTF-8@euro" -> "de_DE"; "de-AT" -> "de_AT"; "C"/"POSIX"/"" -> "".
std::string canonical(std::string_view id) {
    std::string out(id.substr(0, id.find_first_of(".@")));
    for (char& c : out) {
        if (c == '-') c = '_';
    }
    if (out == "C" || out == "POSIX") return {};
    return out;
}

// The locale the environment sets for the user's formats. The first variable that is set
// counts, even where it names no real locale ("C").
std::string environmentLocale() {
    for (const char* name : {"LC_ALL", "LANG"}) {
        std::string v = localeVariable(name);
        if (!v.empty()) return canonical(v);
    }
    return {};
}

// The locale of messages, as gettext takes it: LC_MESSAGES comes between the two.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string v = localeVariable(name);
        if (!v.empty()) return canonical(v);
    }
    return {};
}

std::string languageEntry(const std::string& id, bool withRegion) {
    icu::Locale loc(id.c_str());
    std::string entry = loc.getLanguage();
    if (withRegion && *loc.getCountry()) entry += std::string("-") + loc.getCountry();
    return entry;
}

} // namespace

Locale::Locale(std::string_view identifier)
    : _identifier(canonical(identifier)) {
    if (_identifier.empty()) _identifier = "en_US";
}

Locale Locale::current() {
    {
        std::lock_guard lock(gLocaleMutex);
        if (gCurrent) return Locale(*gCurrent);
    }
    return Locale(environmentLocale());
}

void Locale::setCurrentIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(gLocaleMutex);
    gCurrent = std::move(identifier);
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        std::lock_guard lock(gLocaleMutex);
        if (gPreferred && !gPreferred->empty()) return *gPreferred;
    }
    std::vector<std::string> out;
    auto add = [&out](std::string entry) {
        if (entry.empty()) return;
        for (const auto& e : out) {
            if (e == entry) return;
        }
        out.push_back(std::move(entry));
    };
    // The languages of texts are those of messages.
    std::string locale = messagesLocale();
    // LANGUAGE lists languages in order of preference; like gettext, it counts only when the
    // messages have a real locale.
    std::string list = localeVariable("LANGUAGE");
    if (!locale.empty() && !list.empty()) {
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            std::string id = canonical(std::string_view(list).substr(start, end - start));
            if (!id.empty()) add(languageEntry(id, true));
            start = end + 1;
        }
    }
    if (!locale.empty()) add(languageEntry(locale, false));
    if (out.empty()) out.push_back("en");
    return out;
}

void Locale::setPreferredLanguages(std::optional<std::vector<std::string>> languages) {
    std::lock_guard lock(gLocaleMutex);
    gPreferred = std::move(languages);
}

std::string Locale::languageCode() const {
    return icu::Locale(_identifier.c_str()).getLanguage();
}

std::string Locale::countryCode() const {
    return icu::Locale(_identifier.c_str()).getCountry();
}

bool Locale::usesMetricSystem() const {
    UErrorCode status = U_ZERO_ERROR;
    UMeasurementSystem system = ulocdata_getMeasurementSystem(_identifier.c_str(), &status);
    return U_FAILURE(status) || system != UMS_US;
}

} // namespace core
