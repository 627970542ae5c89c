#pragma once
#include <cstdint>
#include <string>

namespace core {

// Appends the UTF-8 bytes of a code point; a value above U+10FFFF is no code point and appends
// nothing.
void appendUtf8(std::string& out, uint32_t codePoint);

} // namespace core
