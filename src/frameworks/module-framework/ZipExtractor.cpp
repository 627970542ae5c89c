/*
 * Unpacks a zip archive in two passes over one open handle: the first judges the entries by their
 * headers and can refuse the archive before anything is written, the second writes them in the
 * same order. The helpers work on whichever entry the handle currently points at, so they depend
 * on the stepping done in extractToFolder(). Sizes announced in the headers are held against the
 * bytes really unpacked. A failure in the second pass leaves what was already written, so the
 * caller has to discard the folder.
 */
#include "ZipExtractor.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Failure = ZipExtractor::Result::Failure;

// The zip format names the system that made an entry in the high byte of its version field; 3 is
// Unix, and only then are the upper attribute bits read as a Unix mode.
constexpr unsigned kHostUnix = 3;
constexpr unsigned long kEncryptedFlag = 1;
// Floor for the packed size in the ratio check, so tiny but very compressible files pass: 10
// packed bytes are treated as 1024.
constexpr uint64_t kSmallestPackedSize = 1024;

struct Entry {
    std::string name;
    bool isFolder = false;
    uint64_t unpackedSize = 0;
};

// Lets unique_ptr own the unzip handle, so every early return closes the archive.
struct UnzCloser {
    void operator()(void* file) const {
        if (file) unzClose(file);
    }
};
using Archive = std::unique_ptr<void, UnzCloser>;

ZipExtractor::Result zipFailed(Failure failure, std::string reason = {}) {
    return ZipExtractor::Result{failure, std::move(reason)};
}

std::string zipSystemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The entry's name as a path below the target folder, or none when it would leave it.
bool isSafeName(const std::string& name) {
    // An embedded NUL would cut the name short in C calls, so the path opened would differ from
    // the one checked.
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    // Both separators count: an archive made on another system may use either.
    size_t start = 0;
    // Looks at one path component at a time: "a/../b" gives "a", then "..", and is refused, while
    // "a..b" is a single component and passes. With a trailing slash the last component is empty,
    // and start equal to size() is still a valid position for compare().
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The entry, or why the archive is refused.
std::optional<Entry> readEntry(unzFile file, Failure& failure) {
    unz_file_info64 info;
    // Set ahead of each group of checks, so that a plain nullopt return carries the right cause;
    // only the end of the function sets it to None.
    failure = Failure::Damaged;
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    // The first call only yields the name's length, the second fills the buffer. The name is then
    // assigned by length, so a NUL inside it survives for isSafeName() to find.
    std::vector<char> buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, buffer.data(), buffer.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    Entry entry;
    entry.name.assign(buffer.data(), info.size_filename);
    failure = Failure::Refused;
    if (!isSafeName(entry.name)) {
        core::logWarning("ZipExtractor", "refused an entry that leaves the target folder");
        return std::nullopt;
    }
    unsigned host = (info.version >> 8) & 0xff;
    unsigned mode = (info.external_fa >> 16) & 0xffff;
    // A link could point outside the folder, and a later entry written through it would follow.
    if (host == kHostUnix && (mode & S_IFMT) == S_IFLNK) {
        core::logWarning("ZipExtractor", "refused a link entry");
        return std::nullopt;
    }
    if (info.flag & kEncryptedFlag) {
        core::logWarning("ZipExtractor", "refused an encrypted entry");
        return std::nullopt;
    }
    failure = Failure::TooLarge;
    // The absolute limit catches big entries, the ratio catches small ones that claim to expand
    // enormously. Both use announced sizes; writeCurrentEntry() later holds the data to them.
    if (info.uncompressed_size > ZipExtractor::kMaxUnpackedBytes ||
        info.uncompressed_size > ZipExtractor::kMaxCompressionRatio *
                                     std::max<uint64_t>(info.compressed_size, kSmallestPackedSize)) {
        core::logWarning("ZipExtractor", "refused an entry of %@ bytes packed into %@",
                         std::to_string(info.uncompressed_size), std::to_string(info.compressed_size));
        return std::nullopt;
    }
    // back() is valid because isSafeName() has refused empty names.
    char last = entry.name.back();
    entry.isFolder = last == '/' || last == '\\';
    entry.unpackedSize = info.uncompressed_size;
    failure = Failure::None;
    return entry;
}

// Writes the current entry into a new file at `target`: whatever had the name goes first (a
// file is replaced, not written into; a link is removed, not followed). Below the data root the
// entry's folder is opened without following a link on its way.
ZipExtractor::Result writeCurrentEntry(unzFile file, const std::string& target, uint64_t expected) {
    if (unzOpenCurrentFile(file) != UNZ_OK) return zipFailed(Failure::Damaged);
    // Closes the entry on the early exits. The errno argument is evaluated before the call, so
    // closing cannot overwrite it.
    auto notWritten = [file](int error, std::string reason = {}) {
        unzCloseCurrentFile(file);
        return zipFailed(Failure::NotWritten, reason.empty() ? zipSystemReason(error) : std::move(reason));
    };
    core::DataFile::Refusal refusal;
    const std::optional<core::DataFile::Place> where = core::DataFile::place(target, false, &refusal);
    if (!where) return notWritten(refusal.error, refusal.text());
    // Both values borrow from `where`, which must outlive the unlinkat and openat calls below.
    const int folder = where->folder.get();
    const char* name = where->name.c_str();
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT) return notWritten(errno);
    // With O_EXCL, a name that reappears after the unlink makes the open fail instead of being
    // reused. The mode is fixed, so permissions stored in the archive are not carried over.
    core::Descriptor output(
        ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!output) return notWritten(errno);
    const int fd = output.get();
    ZipExtractor::Result result;
    uint64_t written = 0;
    std::vector<char> chunk(64 * 1024);
    while (result) {
        int n = unzReadCurrentFile(file, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n == 0) break;
        if (n < 0) {
            result = zipFailed(Failure::Damaged);
            break;
        }
        written += static_cast<uint64_t>(n);
        // The reader stops at the size the archive gives; more would be a fault of ours.
        if (written > expected) {
            result = zipFailed(Failure::Damaged);
            break;
        }
        // A write may take only part of the chunk: of 65536 bytes it may accept 40000, and the
        // next turn offers the remaining 25536. An interrupted call is repeated, and a result of 0
        // is reported as a full disk so that the loop cannot spin.
        for (int done = 0; done < n && result;) {
            ssize_t w = ::write(fd, chunk.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                result = zipFailed(Failure::NotWritten, zipSystemReason(w < 0 ? errno : ENOSPC));
            else
                done += static_cast<int>(w);
        }
    }
    // Closed by hand, not by the descriptor's destructor, because a delayed write error may only
    // show up here. An earlier failure is kept as the cause.
    if (::close(output.release()) != 0 && result)
        result = zipFailed(Failure::NotWritten, zipSystemReason(errno));
    // Closing the entry checks its CRC, but only of an entry read to its announced end: one cut
    // short is caught by its length.
    const int closed = unzCloseCurrentFile(file);
    if (result && (closed != UNZ_OK || written != expected)) result = zipFailed(Failure::Damaged);
    return result;
}

} // namespace

ZipExtractor::Result ZipExtractor::extractToFolder(const std::string& archivePath,
                                                   const std::string& folder) {
    Archive archive(unzOpen64(archivePath.c_str()));
    if (!archive) return zipFailed(Failure::Damaged);
    unzFile file = archive.get();

    // First pass: every entry must be harmless, and the whole within the limits, before
    // anything is written.
    std::vector<Entry> entries;
    uint64_t total = 0;
    int status = unzGoToFirstFile(file);
    while (status == UNZ_OK) {
        // Tested before the next header is read: exactly kMaxEntries entries are accepted, one
        // more is refused.
        if (entries.size() == kMaxEntries) {
            core::logWarning("ZipExtractor", "refused an archive of more than %@ entries",
                             std::to_string(kMaxEntries));
            return zipFailed(Failure::TooLarge);
        }
        Failure failure = Failure::None;
        auto entry = readEntry(file, failure);
        if (!entry) return zipFailed(failure);
        // Each entry is already within the limit by itself, so the sum is tested after every
        // addition and passes the limit by one entry at most.
        total += entry->unpackedSize;
        if (total > kMaxUnpackedBytes) {
            core::logWarning("ZipExtractor", "refused an archive of more than %@ bytes unpacked",
                             std::to_string(kMaxUnpackedBytes));
            return zipFailed(Failure::TooLarge);
        }
        entries.push_back(std::move(*entry));
        status = unzGoToNextFile(file);
    }
    // The loop stops on any status but UNZ_OK; only the end-of-list code proves that all entries
    // were seen.
    if (status != UNZ_END_OF_LIST_OF_FILE) return zipFailed(Failure::Damaged);

    if (!core::FileSystem::createDirectories(folder))
        return zipFailed(Failure::NotWritten, zipSystemReason(errno));
    // Starts over from the first entry; handle and list must advance together, or a file would be
    // written under another entry's name and size.
    status = unzGoToFirstFile(file);
    for (const auto& entry : entries) {
        // Covers both the rewind and each step forward. The end-of-list status after the last
        // entry is not tested, because the loop is over by then.
        if (status != UNZ_OK) return zipFailed(Failure::Damaged);
        std::string target = core::FileSystem::join(folder, entry.name);
        if (entry.isFolder) {
            if (!core::FileSystem::createDirectories(target))
                return zipFailed(Failure::NotWritten, zipSystemReason(errno ? errno : ENOTDIR));
        } else {
            // An archive need not list its folders: "a/b.wav" may come without an entry "a/", so
            // the parent is created here.
            auto slash = target.find_last_of('/');
            if (slash != std::string::npos && !core::FileSystem::createDirectories(target.substr(0, slash)))
                return zipFailed(Failure::NotWritten, zipSystemReason(errno ? errno : ENOTDIR));
            if (auto written = writeCurrentEntry(file, target, entry.unpackedSize); !written) {
                if (written.failure == Failure::Damaged)
                    core::logWarning("ZipExtractor", "refused a damaged entry (its size or CRC is wrong)");
                return written;
            }
        }
        status = unzGoToNextFile(file);
    }
    return {};
}
