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
    // Where and why a text is not JSON: the line and column (of bytes, from 1) of the byte
    // where reading stopped (0 and 0 when the nesting limit stopped it), and the parser's
    // reason without any of the text itself.
    struct ParseError {
        size_t line = 0;
        size_t column = 0;
        std::string reason;
    };
    // As above; when the text is not one complete JSON value, the error tells where and why.
    static std::optional<Value> parse(std::string_view text, ParseError* error);
    // Compact text. Dates are written as seconds since 1970; objects, and numbers that JSON
    // cannot hold (NaN, infinities), as null.
    static std::string serialize(const Value& value);

    static constexpr int kMaxDepth = 512;
};

} // namespace core
