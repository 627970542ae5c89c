#include "core/FileSystem.h"

#include "core/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace core {

bool FileSystem::exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileSystem::isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::createDirectories(const std::string& path) {
    if (path.empty()) return false;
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
    std::error_code ec;
    if (path.empty() || fs::symlink_status(path, ec).type() == fs::file_type::not_found) return false;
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
    fs::path target(path);
    if (target.has_parent_path() && !createDirectories(target.parent_path().string()))
        return fail(errno ? errno : ENOTDIR);
    // A link, a folder or a FIFO where the file belongs was put there by someone else: it is
    // neither written through nor replaced.
    if (auto problem = DataFile::problem(path)) {
        if (reason) *reason = *problem;
        return false;
    }

    std::string tmp;
    std::string why;
    // Created 0600, so nobody else can read it meanwhile.
    int fd = DataFile::createTemporaryBeside(path, &tmp, 0600, &why);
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
    if (!failure && ::rename(tmp.c_str(), path.c_str()) != 0) failure = errno;
    if (!failure) return true;
    ::unlink(tmp.c_str());
    return fail(failure);
}

std::optional<std::string> FileSystem::readFile(const std::string& path) {
    if (path.empty() || isDirectory(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

std::optional<mode_t> FileSystem::permissions(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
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
