/*
 * Checks encoding a code point to UTF-8 and measuring the sequence at a given offset. Both tests
 * walk a table that sits on the edges of the format: the last and first code points of each
 * length, and byte sequences that are malformed in different ways. Anything invalid yields no
 * bytes from the encoder and a length of 0 from the measurement.
 */
#include "core/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Test, EachLengthOfSequenceAndNothingAboveTheLastCodePoint) {
    const struct {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& c : cases) {
        // Starts non-empty to show that the function appends. For 0x110000, one past the last code
        // point, the "x" must stay alone.
        std::string out = "x";
        core::appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << c.codePoint;
    }
}

TEST(Utf8Test, TheLengthOfAWellFormedSequenceAndNoneForAnythingElse) {
    const struct {
        std::string bytes;
        size_t length;
    } cases[] = {
        {"A", 1},
        {"\xC3\xA9", 2},
        {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\x80", 0},             // a continuation byte alone
        {"\xC3", 0},             // cut short
        {"\xE2\x82", 0},         // cut short
        {"\xC3\x41", 0},         // the second byte is no continuation
        {"\xC0\x80", 0},         // an overlong NUL
        {"\xE0\x80\x80", 0},     // overlong
        {"\xED\xA0\x80", 0},     // a surrogate
        {"\xF4\x90\x80\x80", 0}, // above U+10FFFF
        {"\xFF", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::utf8SequenceLength(c.bytes, 0), c.length) << c.bytes;
    // An offset equal to the size is allowed and gives 0, not a read beyond the text.
    EXPECT_EQ(core::utf8SequenceLength("ab", 2), 0u);
}

} // namespace
