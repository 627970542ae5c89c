#pragma once
#include "core/Value.h"

#include <cstdint>
#include <string>

// Lenient reading of the web service's JSON answers: a JSON null reads as the empty text, 0
// or false; texts and numbers are accepted alike ("12" reads as 12, 12 as "12"); a value of
// another type (an object where a number is expected) reads like null. Nested objects and
// arrays are type-checked: dictionary() and array() give none for anything else.
struct NullBehaveLikeNil {
    // True when the dictionary holds the key (a JSON null counts as present).
    static bool has(const core::Dictionary& dictionary, const std::string& key);
    // The value under the key, a null value when absent or when `dictionary` is none.
    static const core::Value& value(const core::Dictionary* dictionary, const std::string& key);

    static std::string stringValue(const core::Value& value);
    // Integers read from numbers (fractions dropped) or from the leading integer of a text.
    static int64_t longLongValue(const core::Value& value);
    static int32_t intValue(const core::Value& value);
    static double doubleValue(const core::Value& value);
    static float floatValue(const core::Value& value);
    // Numbers: not 0. Texts: true when the first character after blanks, a sign and leading
    // zeros is one of "YyTt" or a digit 1-9.
    static bool boolValue(const core::Value& value);

    static const core::Dictionary* dictionary(const core::Value& value);
    static const core::Array* array(const core::Value& value);
};
