#pragma once
#include <string_view>

// Lenient number readings of phrase words, as the phrase texts are written: leading white
// space is skipped, the longest leading number is read, anything after it is ignored, and
// a text without a number reads as 0.

// Optional sign, then digits ("2.5" reads 2, "7x" 7); saturates at the int range.
int textIntValue(std::string_view text);
// Optional sign, digits with an optional fraction and exponent ("2.5", ".5", "1e3").
double textDoubleValue(std::string_view text);
