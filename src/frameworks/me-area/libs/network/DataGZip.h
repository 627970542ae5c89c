#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// zlib streams (header and check value, default level): the "deflate" content coding that the
// web service expects for large request bodies.
struct DataGZip {
    // None when compression fails.
    static std::optional<std::string> compressedDataWithBytesLength(const void* bytes, size_t length);
    static std::optional<std::string> compressedDataWithData(std::string_view data);
    // None for data that is not one complete zlib stream.
    static std::optional<std::string> dataWithCompressedBytesLength(const void* bytes, size_t length);
    static std::optional<std::string> dataWithCompressedData(std::string_view data);
};
