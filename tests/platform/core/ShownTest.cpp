// Text from outside as messages show it: whatever could act on a terminal or change what a
// reader sees is written as \xNN, byte by byte, and everything else stays as it is.
#include "core/Shown.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Shown, ControlsHiddenMarksAndBrokenBytesAreEscapedTheRestStays) {
    using namespace std::string_literals;
    const struct {
        std::string text, shown;
    } cases[] = {
        {"/home/ann/My Data (2)", "/home/ann/My Data (2)"},
        {"\x1b[2J.sqlite", "\\x1b[2J.sqlite"},
        {"a\0b"s, "a\\x00b"},
        {"line\nforged\r\tend\x7f", "line\\x0aforged\\x0d\\x09end\\x7f"},
        // C1 controls (a CSI of its own) and what lies just past them.
        {"\xc2\x9b"
         "31m\xc2\xa0",
         "\\xc2\\x9b31m\xc2\xa0"},
        // Bidirectional marks, embeddings, overrides, isolates, line and paragraph separators.
        {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "\\xd8\\x9c\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
        {"txt.\xe2\x80\xaegpj.exe", "txt.\\xe2\\x80\\xaegpj.exe"},
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9", "\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},
        {"\xe2\x80\xa8\xe2\x80\xa9", "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
        // Neighbours of those that are plain characters: a hyphen, a narrow no-break space.
        {"\xe2\x80\x90\xe2\x80\xaf", "\xe2\x80\x90\xe2\x80\xaf"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // Bytes that are no UTF-8: alone, cut short, overlong, a surrogate.
        {"\xff\xfe", "\\xff\\xfe"},
        {"cut \xc3", "cut \\xc3"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::shown(c.text), c.shown) << c.shown;
        // What is shown is shown again as it is: a message that quotes one does no harm.
        EXPECT_EQ(core::shown(c.shown), c.shown) << c.shown;
    }
}

TEST(Shown, ALimitStopsBeforeTheCharacterThatWouldPassIt) {
    const std::string text = "ab\xc3\xa9\x1b";
    const struct {
        size_t limit, taken;
        std::string out;
    } cases[] = {
        {2, 2, "ab"},
        {3, 2, "ab"},
        {4, 4, "ab\xc3\xa9"},
        {5, 5, "ab\xc3\xa9\\x1b"},
        {100, 5, "ab\xc3\xa9\\x1b"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(core::appendShown(out, text, c.limit), c.taken) << c.limit;
        EXPECT_EQ(out, c.out) << c.limit;
    }
}

} // namespace
