#include "core/TextCase.h"

#include "core/Locale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace core {
namespace {

icu::Locale icuLocale(const std::string& localeId) {
    std::string id = localeId.empty() ? Locale::current().identifier() : Locale(localeId).identifier();
    return icu::Locale(id.c_str());
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

std::string TextCase::upper(std::string_view text, std::string localeId) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    return utf8(s.toUpper(icuLocale(localeId)));
}

std::string TextCase::lower(std::string_view text, std::string localeId) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    return utf8(s.toLower(icuLocale(localeId)));
}

std::string TextCase::capitalized(std::string_view text, std::string localeId) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    // No break iterator given: ICU uses word boundaries of the locale.
    return utf8(s.toTitle(nullptr, icuLocale(localeId)));
}

} // namespace core
