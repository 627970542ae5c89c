/*
 * Maps the case of UTF-8 text by going through UTF-16 in ICU: each method decodes the text, maps
 * it by the rules of the locale that caseLocale() picks, and encodes the result again.
 */
#include "core/TextCase.h"

#include "core/Locale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace core {
namespace {

icu::Locale caseLocale(const std::string& localeId) {
    // A given identifier goes through Locale as well, like the current one.
    std::string id = localeId.empty() ? Locale::current().identifier() : Locale(localeId).identifier();
    return icu::Locale(id.c_str());
}

std::string caseUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

// The result can be longer: "ß" becomes "SS".
std::string TextCase::upper(std::string_view text, std::string localeId) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    return caseUtf8(s.toUpper(caseLocale(localeId)));
}

std::string TextCase::lower(std::string_view text, std::string localeId) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    return caseUtf8(s.toLower(caseLocale(localeId)));
}

std::string TextCase::capitalized(std::string_view text, std::string localeId) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    // No break iterator given: ICU uses word boundaries of the locale.
    return caseUtf8(s.toTitle(nullptr, caseLocale(localeId)));
}

} // namespace core
