/*
 * Counts and trims UTF-8 text without decoding it.
 */
#include "frameworks/me-area/login/LoginTexts.h"

// "é" is the two bytes C3 A9. Only C3 is counted, as A9 has the form 10xxxxxx of a continuation
// byte, so the result is 1.
size_t LoginTexts::characterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count; // every byte that starts a character
    return count;
}

std::string LoginTexts::trimmingBlanksAndTabs(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}
