#pragma once
#include "core/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// JSON text to and from Value. Objects become dictionaries, arrays arrays, integers
// Integer (Double when beyond 64 bits), other numbers Double.
struct Json {
    // None for text that is not one complete JSON value, for invalid UTF-8 and for nesting
    // deeper than kMaxDepth.
    static std::optional<Value> parse(std::string_view text);
    // Compact text. Dates are written as seconds since 1970; objects, and numbers that JSON
    // cannot hold (NaN, infinities), as null.
    static std::string serialize(const Value& value);

    static constexpr int kMaxDepth = 512;
};

} // namespace core
