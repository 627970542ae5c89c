/*
 * Checks that a file is cut into the right lines however it is read in chunks. The fixture writes
 * the content to a file, opens a reader on it and collects lines until the reader gives none,
 * which is how both the end of the file and unreadable text show up. Opening a missing file or a
 * folder gives no reader at all.
 */
#include "frameworks/stylesheet/FileLineReader.h"
#include "StyleSheetTestSupport.h"
#include "frameworks/stylesheet/DataFileLineReader.h"

#include <vector>

namespace {

using style_test::StyleFilesTest;

class FileLineReaderTest : public StyleFilesTest {
protected:
    std::vector<std::string> lines(const std::string& content, uint32_t chunk, bool trimmed = false) {
        auto reader = FileLineReader::create(write("lines.txt", content));
        EXPECT_TRUE(reader);
        if (!reader) return {};
        reader->setChunkSize(chunk);
        std::vector<std::string> out;
        // The loop tests the optional and not its text, so an empty trimmed line doesn't end it.
        while (auto line = trimmed ? reader->readTrimmedLine() : reader->readLine())
            out.push_back(*line);
        return out;
    }
};

TEST_F(FileLineReaderTest, LinesEndAtLfCrAndCrLfWhateverTheChunkSize) {
    struct Case {
        std::string content;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a\nbb\nccc", {"a\n", "bb\n", "ccc"}},
        {"a\r\nbb\r\nccc\r\n", {"a\r\n", "bb\r\n", "ccc\r\n"}},
        {"a\rbb\rccc", {"a\r", "bb\r", "ccc"}},
        // A lone CR ends its line even when an LF follows soon after.
        {"one\rtwo\nthree", {"one\r", "two\n", "three"}},
        {"\n\r\n\r", {"\n", "\r\n", "\r"}},
        {"#import base\r\n$x: 1\r\n", {"#import base\r\n", "$x: 1\r\n"}},
        {"a long line that spans several chunks\nend", {"a long line that spans several chunks\n", "end"}},
        {"", {}},
    };
    // Small chunks make a boundary fall inside a CR LF pair: at size 2, "a\r\nbb" breaks between
    // the CR and the LF, and the pair must still count as one line end.
    for (const auto& c : cases)
        for (uint32_t chunk : {1u, 2u, 3u, 4u, 7u, 10u, 64u})
            EXPECT_EQ(lines(c.content, chunk), c.expected) << "chunk " << chunk << " content " << c.content;
}

TEST_F(FileLineReaderTest, TrimmedLinesLoseBlanksAndLineEnds) {
    EXPECT_EQ(lines("  #import a  \r\n\t#import b\r\n\n", 10, true),
              (std::vector<std::string>{"#import a", "#import b", ""}));
}

TEST_F(FileLineReaderTest, InvalidUtf8EndsTheScan) {
    // 0xC3 opens a two-byte character, but 0x28 can't continue one, so reading ends there and the
    // valid last line isn't reached.
    EXPECT_EQ(lines("good\nbad \xC3\x28 line\nnever\n", 10), (std::vector<std::string>{"good\n"}));
    EXPECT_EQ(lines("caf\xC3\xA9\n", 3), (std::vector<std::string>{"caf\xC3\xA9\n"}));
}

TEST_F(FileLineReaderTest, EnumerationStopsWhenAsked) {
    auto reader = FileLineReader::create(write("e.txt", "1\n2\n3\n"));
    ASSERT_TRUE(reader);
    std::vector<std::string> seen;
    reader->enumerateTrimmedLinesUsingBlock([&](const std::string& line, bool& stop) {
        seen.push_back(line);
        // The flag is looked at after the line is handed over, so "2" is still seen, and "3" is
        // left for the next read.
        stop = line == "2";
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(reader->readTrimmedLine(), "3");
}

TEST_F(FileLineReaderTest, MissingFilesAndFoldersGiveNoReader) {
    EXPECT_FALSE(FileLineReader::create(dir + "/missing.txt"));
    EXPECT_FALSE(FileLineReader::create(dir));
}

TEST(DataFileLineReaderTest, RangeOfBytes) {
    auto r = DataFileLineReader::rangeOfBytes("ab\r\ncd", "\r\n");
    EXPECT_EQ(r.location, 2u);
    EXPECT_EQ(r.length, 2u);
    EXPECT_EQ(DataFileLineReader::rangeOfBytes("abc", "\n").location, DataFileLineReader::kNotFound);
}

} // namespace
