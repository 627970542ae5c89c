#include "core/FileSystem.h"

#include "core/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace core {

namespace {

// What is at `path` below the data root, looked at in its folder without following a link.
bool statBelowDataRoot(const std::string& path, struct stat* info) {
    std::optional<DataFile::Place> where = DataFile::place(path, false);
    return where && ::fstatat(where->folder.get(), where->name.c_str(), info, AT_SYMLINK_NOFOLLOW) == 0;
}

// ::stat of a path, without following a link below the data root.
bool statOf(const std::string& path, struct stat* info) {
    if (path.empty()) return false;
    if (DataFile::isBelowDataRoot(path)) return statBelowDataRoot(path, info);
    return ::stat(path.c_str(), info) == 0;
}

} // namespace

bool FileSystem::exists(const std::string& path) {
    struct stat st {};
    return statOf(path, &st);
}

bool FileSystem::isDirectory(const std::string& path) {
    struct stat st {};
    return statOf(path, &st) && S_ISDIR(st.st_mode);
}

bool FileSystem::createDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (DataFile::isBelowDataRoot(path)) return static_cast<bool>(DataFile::openFolder(path, true));
    std::error_code ec;
    fs::create_directories(path, ec);
    return isDirectory(path);
}

bool FileSystem::copyItem(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!exists(from) || fs::symlink_status(to, ec).type() != fs::file_type::not_found) return false;
    fs::copy(from, to, fs::copy_options::recursive, ec);
    return !ec;
}

bool FileSystem::removeItem(const std::string& path) {
    if (path.empty()) return false;
    if (DataFile::isBelowDataRoot(path)) {
        // The name itself goes (a link, not what it points at), and a folder with what it holds,
        // never through a link.
        std::optional<DataFile::Place> where = DataFile::place(path, false);
        return where && DataFile::removeAt(where->folder.get(), where->name);
    }
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return false;
    auto removed = fs::remove_all(path, ec);
    return !ec && removed != static_cast<std::uintmax_t>(-1);
}

bool FileSystem::writeAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                                 std::string* reason) {
    // The system's reason of the step that failed.
    auto fail = [reason](int error) {
        if (reason) *reason = std::error_code(error, std::generic_category()).message();
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    // The folder, made where missing; below the data root never through a link.
    DataFile::Refusal refusal;
    std::optional<DataFile::Place> where = DataFile::place(path, true, &refusal);
    if (!where) {
        if (reason) *reason = DataFile::isBelowDataRoot(path) ? refusal.text() : refusal.reason;
        return false;
    }
    const int folder = where->folder.get();
    // A link, a folder or a FIFO where the file belongs was put there by someone else: it is
    // neither written through nor replaced.
    struct stat info {};
    if (::fstatat(folder, where->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
        if (reason) *reason = DataFile::kindReason(info.st_mode);
        return false;
    }

    std::string tmp;
    std::string why;
    // Created 0600, so nobody else can read it meanwhile.
    int fd = DataFile::createTemporaryIn(folder, where->name, &tmp, 0600, &why);
    if (fd < 0) {
        if (reason) *reason = why;
        return false;
    }
    int failure = ::fchmod(fd, mode) == 0 ? 0 : errno;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (!failure && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && ::renameat(folder, tmp.c_str(), folder, where->name.c_str()) != 0) failure = errno;
    if (!failure) return true;
    ::unlinkat(folder, tmp.c_str(), 0);
    return fail(failure);
}

std::optional<std::string> FileSystem::readFile(const std::string& path, uint64_t maxBytes,
                                                std::string* reason) {
    if (reason) reason->clear();
    if (path.empty()) return std::nullopt;
    if (DataFile::isBelowDataRoot(path)) return DataFile::read(path, maxBytes, reason);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (reason && errno != ENOENT) *reason = std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    const Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (reason) *reason = "it is a directory";
        return std::nullopt;
    }
    return DataFile::readAll(fd, maxBytes, reason);
}

std::optional<mode_t> FileSystem::permissions(const std::string& path) {
    struct stat st {};
    if (!statOf(path, &st)) return std::nullopt;
    return st.st_mode & 07777;
}

std::string FileSystem::join(std::string_view a, std::string_view b) {
    std::string out(a);
    while (!b.empty() && b.front() == '/')
        b.remove_prefix(1);
    if (out.empty()) return std::string(b);
    if (out.back() != '/') out += '/';
    out += b;
    return out;
}

} // namespace core
