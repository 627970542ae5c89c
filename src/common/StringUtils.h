#pragma once
#include <string>
#include <string_view>

// Text helpers.
struct StringUtils {
    // Upper case by the rules of the current locale.
    static std::string localizedUppercaseString(std::string_view text);
};
