#pragma once
// Text helpers for URLs and the protocols the kit speaks. ASCII only: schemes, hosts and
// percent escapes are ASCII, and other bytes pass through unchanged.
#include <string>
#include <string_view>

namespace sdk::internal {

std::string asciiLower(std::string text);
// The value of a hexadecimal digit; -1 for any other character.
int hexDigitValue(char c);
// True when the URL starts with the (non-empty) scheme, compared without case, and a ':'.
bool hasURLScheme(std::string_view url, std::string_view scheme);

} // namespace sdk::internal
