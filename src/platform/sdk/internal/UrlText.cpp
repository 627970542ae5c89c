/*
 * Lowers ASCII text, reads hexadecimal digits and matches URL schemes.
 */
#include "sdk/internal/UrlText.h"

#include <algorithm>
#include <cctype>

namespace sdk::internal {

namespace {
char lowerAscii(char c) {
    // tolower accepts only unsigned char values and EOF, and a plain char may be negative.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

std::string asciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
    return text;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hasURLScheme(std::string_view url, std::string_view scheme) {
    // The size check comes before the index, so a URL no longer than the scheme is refused unread.
    // The scheme "app" does not match "apple:x", whose fourth character is no ':'.
    if (scheme.empty() || url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    return std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

} // namespace sdk::internal
