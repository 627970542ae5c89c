/*
 * Plain substring search; an empty or absent sequence gives kNotFound with length 0.
 */
#include "frameworks/stylesheet/DataFileLineReader.h"

DataFileLineReader::Range DataFileLineReader::rangeOfBytes(std::string_view data, std::string_view bytes) {
    if (bytes.empty()) return {};
    size_t at = data.find(bytes);
    if (at == std::string_view::npos) return {};
    return {at, bytes.size()};
}
