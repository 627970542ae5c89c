/*
 * Reads the number at the start of a text and ignores whatever follows it. The hexadecimal reader
 * accumulates digits itself, while the decimal reader only marks out the number's extent,
 * normalizes its spelling and leaves the conversion to core::parseNumber.
 */
#include "frameworks/stylesheet/StringZVStyleSheetAdditions.h"

#include "core/Format.h"

#include <string>

namespace {
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

uint32_t StringZVStyleSheetAdditions::hexIntValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    // Without digits after the prefix the result is 0; "0x1F" gives 1 * 16 + 15 = 31.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        int d = hexDigit(text[i]);
        if (d < 0) break;
        value = value * 16 + static_cast<uint64_t>(d);
        // Clamping at each step keeps the next value * 16 + d well inside 64 bits, however many
        // digits follow.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    return overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

double StringZVStyleSheetAdditions::leadingDoubleValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or point is not a number.
    if (digits == 0) return 0;
    size_t end = i;
    // The exponent counts only when a digit follows it, so "1.5em" reads as 1.5 and "2e3" as 2000.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    // The spelling is evened out before parsing: "+.5" becomes "0.5", "5." becomes "5" and "-.5"
    // becomes "-0.5".
    std::string number(text.substr(start, end - start));
    if (!number.empty() && number.front() == '+') number.erase(0, 1);
    if (!number.empty() && number.back() == '.') number.pop_back();
    if (!number.empty() && number.front() == '.') number.insert(0, "0");
    if (number.size() >= 2 && number[0] == '-' && number[1] == '.') number.insert(1, "0");
    return core::parseNumber(number).value_or(0);
}
