#pragma once
#include <cstddef>
#include <string_view>

// Byte search for the line reader: where a byte sequence first occurs in a block of data.
struct DataFileLineReader {
    static constexpr size_t kNotFound = static_cast<size_t>(-1);
    struct Range {
        size_t location = kNotFound;
        size_t length = 0;
    };
    // The first occurrence of `bytes` in `data`; location kNotFound when it does not occur.
    static Range rangeOfBytes(std::string_view data, std::string_view bytes);
};
