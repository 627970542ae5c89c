/*
 * Reads a leading integer or decimal number from a text without throwing or reporting errors. Both
 * readers skip blanks, take one optional sign and stop at the first character that does not fit.
 * The sign is kept apart and applied at the end.
 */
#include "TextNumbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int textIntValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN after the
        // negation; the positive side is brought down to INT_MAX below.
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1; // keep saturating, no overflow
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double textDoubleValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Collect the longest "digits[.digits][e[sign]digits]" prefix ourselves: the standard
    // readers would also take "inf", "nan" or hexadecimal forms.
    size_t start = i;
    size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        size_t fractionDigits = 0;
        while (j < text.size() && isDigit(text[j]))
            ++j, ++fractionDigits;
        // "5." and ".5" count as numbers, a lone "." does not and reads as 0.
        if (fractionDigits > 0 || mantissaDigits > 0) {
            i = j;
            mantissaDigits += fractionDigits;
        }
    }
    if (mantissaDigits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < text.size() && isDigit(text[j]))
            ++j, ++expDigits;
        // The exponent is taken only when it has digits, so "1e" and "1e+" read as 1.
        if (expDigits > 0) i = j;
    }
    double value = 0;
    // from_chars accepts no leading plus, which is another reason to start after the sign. It also
    // ignores the locale, so the point is the decimal sign everywhere.
    auto res = std::from_chars(text.data() + start, text.data() + i, value);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: a negative exponent underflows to 0, anything else is huge.
        std::string_view number = text.substr(start, i - start);
        auto e = number.find_first_of("eE");
        bool underflow = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = underflow ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}
