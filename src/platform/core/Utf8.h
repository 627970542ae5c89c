#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Appends the UTF-8 bytes of a code point; a value above U+10FFFF is no code point and appends
// nothing.
void appendUtf8(std::string& out, uint32_t codePoint);

// The length in bytes of the well-formed UTF-8 sequence that starts at `at` (1 to 4), or 0
// when the bytes there are none: a stray continuation byte, a cut sequence, an overlong form,
// a surrogate or a value above U+10FFFF.
size_t utf8SequenceLength(std::string_view text, size_t at);

} // namespace core
