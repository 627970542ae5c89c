#pragma once
#include <string>
#include <string_view>

namespace core {

// Case mapping by a locale's rules (Turkish dotted i, German sharp s, Greek accents). An
// empty locale means the current one.
struct TextCase {
    static std::string upper(std::string_view text, std::string localeId = {});
    static std::string lower(std::string_view text, std::string localeId = {});
    // First letter of each word in upper case, the rest in lower case.
    static std::string capitalized(std::string_view text, std::string localeId = {});
};

} // namespace core
