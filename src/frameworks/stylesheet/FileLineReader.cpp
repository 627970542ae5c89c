/*
 * Reads a regular file as lines that keep their terminators. create() fixes the file length, and
 * readLine() works from _currentOffset, gathering small chunks until it meets a terminator. The
 * trimmed reader and both enumerators are built on readLine() and share that offset, so mixing
 * them on one reader continues from where the last call stopped.
 */
#include "frameworks/stylesheet/FileLineReader.h"

#include "frameworks/stylesheet/DataFileLineReader.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// Decodes each sequence from its lead byte: the high bits give the number of continuation bytes,
// which add six bits each. For example C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9. An empty string
// is valid.
bool isValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the string fails here before any read past it.
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool isTrimmable(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::unique_ptr<FileLineReader> FileLineReader::create(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st {};
    // Directories and other non-regular files are turned away, as the reading loop relies on a
    // known size. The size is taken once, so bytes appended later are not read.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return std::unique_ptr<FileLineReader>(new FileLineReader(f, static_cast<uint64_t>(st.st_size)));
}

FileLineReader::FileLineReader(std::FILE* file, uint64_t length)
    : _fileHandle(file)
    , _totalFileLength(length) {}

FileLineReader::~FileLineReader() {
    std::fclose(_fileHandle);
}

size_t FileLineReader::readChunk(char* buffer, size_t size) {
    return std::fread(buffer, 1, size, _fileHandle);
}

// A line that fails the UTF-8 check has already been passed in the offset: this call gives none,
// and the next one goes on with the following line.
std::optional<std::string> FileLineReader::readLine() {
    if (_currentOffset >= _totalFileLength) return std::nullopt;
    // Chunks usually read past the end of a line, so the stream position is put back to the
    // logical offset first.
    if (fseeko(_fileHandle, static_cast<off_t>(_currentOffset), SEEK_SET) != 0) return std::nullopt;
    std::string line;
    std::vector<char> buffer(_chunkSize);
    while (_currentOffset < _totalFileLength) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(_chunkSize, _totalFileLength - _currentOffset));
        size_t got = readChunk(buffer.data(), want);
        if (got == 0) { // the file became shorter while we read it
            _currentOffset = _totalFileLength;
            break;
        }
        std::string_view chunk(buffer.data(), got);
        auto lf = DataFileLineReader::rangeOfBytes(chunk, _lineDelimiters[0]);
        auto cr = DataFileLineReader::rangeOfBytes(chunk, _lineDelimiters[1]);
        // kNotFound is the largest size_t, so min picks whichever terminator comes first, and
        // gives kNotFound only when both are absent.
        size_t end = std::min(lf.location, cr.location);
        if (end == DataFileLineReader::kNotFound) {
            line.append(chunk);
            _currentOffset += got;
            continue;
        }
        // With "ab\r\ncd" in one chunk, end is 2 and cut goes from 3 to 4: the line is "ab\r\n"
        // and the next one starts at offset 4.
        size_t cut = end + 1;
        bool crAtChunkEnd = chunk[end] == '\r' && cut == got;
        if (chunk[end] == '\r' && cut < got && chunk[cut] == '\n') ++cut;
        line.append(chunk.substr(0, cut));
        _currentOffset += cut;
        // A CR that closes the chunk may be the first half of CR LF: look at the next byte.
        if (crAtChunkEnd && _currentOffset < _totalFileLength) {
            char next = 0;
            if (readChunk(&next, 1) == 1 && next == '\n') {
                line.push_back('\n');
                ++_currentOffset;
            }
        }
        break;
    }
    if (!isValidUtf8(line)) return std::nullopt;
    return line;
}

std::string FileLineReader::trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && isTrimmable(text[b]))
        ++b;
    while (e > b && isTrimmable(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::optional<std::string> FileLineReader::readTrimmedLine() {
    auto line = readLine();
    if (!line) return std::nullopt;
    return trimmed(*line);
}

void FileLineReader::enumerateLinesUsingBlock(const LineBlock& block) {
    bool stop = false;
    while (!stop) {
        auto line = readLine();
        if (!line) return;
        block(*line, stop);
    }
}

void FileLineReader::enumerateTrimmedLinesUsingBlock(const LineBlock& block) {
    bool stop = false;
    while (!stop) {
        auto line = readTrimmedLine();
        if (!line) return;
        block(*line, stop);
    }
}
