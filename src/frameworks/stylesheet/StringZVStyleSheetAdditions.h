#pragma once
#include <cstdint>
#include <string_view>

// Number reading for style-sheet texts.
struct StringZVStyleSheetAdditions {
    // The leading hexadecimal number (after white space and an optional "0x"/"0X") as an
    // unsigned 32-bit value; 0 when there is none; 0xFFFFFFFF when it does not fit.
    static uint32_t hexIntValue(std::string_view text);
    // The leading decimal number (after white space: sign, digits, point, digits, exponent);
    // 0 when there is none. The decimal point is always ".".
    static double leadingDoubleValue(std::string_view text);
};
