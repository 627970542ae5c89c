#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Small text rules of the login and registration screens.
struct LoginTexts {
    // Characters (not bytes) of a UTF-8 text: a password of six letters is six, whatever the
    // letters.
    static size_t characterCount(std::string_view text);
    // Without blanks and tabs at either end.
    static std::string trimmingBlanksAndTabs(std::string_view text);
};
