#include "ZipExtractor.h"

#include "core/FileSystem.h"
#include "core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr unsigned kHostUnix = 3;

struct Entry {
    std::string name;
    bool isFolder = false;
};

struct UnzCloser {
    void operator()(void* file) const {
        if (file) unzClose(file);
    }
};
using Archive = std::unique_ptr<void, UnzCloser>;

// The entry's name as a path below the target folder, or none when it would leave it.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    // Both separators count: an archive made on another system may use either.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::optional<Entry> readEntry(unzFile file) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    std::vector<char> buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, buffer.data(), buffer.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    Entry entry;
    entry.name.assign(buffer.data(), info.size_filename);
    if (!isSafeName(entry.name)) {
        core::logWarning("ZipExtractor", "refused an entry that leaves the target folder");
        return std::nullopt;
    }
    unsigned host = (info.version >> 8) & 0xff;
    unsigned mode = (info.external_fa >> 16) & 0xffff;
    if (host == kHostUnix && (mode & S_IFMT) == S_IFLNK) {
        core::logWarning("ZipExtractor", "refused a link entry");
        return std::nullopt;
    }
    char last = entry.name.back();
    entry.isFolder = last == '/' || last == '\\';
    return entry;
}

bool writeCurrentEntry(unzFile file, const std::string& target) {
    if (unzOpenCurrentFile(file) != UNZ_OK) return false;
    // Never follow a link that sits where the file goes.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    std::vector<char> chunk(64 * 1024);
    while (ok) {
        int n = unzReadCurrentFile(file, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n == 0) break;
        if (n < 0) {
            ok = false;
            break;
        }
        for (int written = 0; written < n && ok;) {
            ssize_t w = ::write(fd, chunk.data() + written, static_cast<size_t>(n - written));
            if (w <= 0)
                ok = false;
            else
                written += static_cast<int>(w);
        }
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    // Closing the entry checks its CRC.
    if (unzCloseCurrentFile(file) != UNZ_OK) ok = false;
    return ok;
}

} // namespace

bool ZipExtractor::extractToFolder(const std::string& archivePath, const std::string& folder) {
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive) return false;
    unzFile file = archive.get();

    // First pass: every entry must be harmless before anything is written.
    std::vector<Entry> entries;
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        auto entry = readEntry(file);
        if (!entry) return false;
        entries.push_back(std::move(*entry));
        status = unzGoToNextFile(file);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) return false;

    if (!core::FileSystem::createDirectories(folder)) return false;
    status = unzGoToFirstFile(file);
    for (const auto& entry : entries) {
        if (status != UNZ_OK) return false;
        std::string target = core::FileSystem::join(folder, entry.name);
        if (entry.isFolder) {
            if (!core::FileSystem::createDirectories(target)) return false;
        } else {
            auto slash = target.find_last_of('/');
            if (slash != std::string::npos && !core::FileSystem::createDirectories(target.substr(0, slash)))
                return false;
            if (!writeCurrentEntry(file, target)) return false;
        }
        status = unzGoToNextFile(file);
    }
    return true;
}
