#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reads one file forward, line by line, a chunk of bytes at a time. A line ends at LF, at CR
// or at CR LF (one terminator), wherever the chunks happen to be cut.
class FileLineReader {
public:
    // None when the file cannot be opened for reading.
    static std::unique_ptr<FileLineReader> create(const std::string& path);
    ~FileLineReader();
    FileLineReader(const FileLineReader&) = delete;
    FileLineReader& operator=(const FileLineReader&) = delete;

    // The next line with its terminator; none at the end of the file or when the line is not
    // valid UTF-8.
    std::optional<std::string> readLine();
    // The next line trimmed of white space and line ends at both ends.
    std::optional<std::string> readTrimmedLine();

    using LineBlock = std::function<void(const std::string& line, bool& stop)>;
    void enumerateLinesUsingBlock(const LineBlock& block);
    void enumerateTrimmedLinesUsingBlock(const LineBlock& block);

    uint32_t chunkSize() const { return _chunkSize; }
    void setChunkSize(uint32_t size) { _chunkSize = size == 0 ? 1 : size; }
    uint64_t currentOffset() const { return _currentOffset; }
    uint64_t totalFileLength() const { return _totalFileLength; }
    const std::vector<std::string>& lineDelimiters() const { return _lineDelimiters; }

    // White space and line ends cut from both ends.
    static std::string trimmed(const std::string& text);

private:
    FileLineReader(std::FILE* file, uint64_t length);
    size_t readChunk(char* buffer, size_t size);

    std::FILE* _fileHandle;
    uint64_t _currentOffset = 0;
    uint64_t _totalFileLength = 0;
    std::vector<std::string> _lineDelimiters{"\n", "\r", "\r\n"};
    uint32_t _chunkSize = 10;
};
