#include "core/DataFile.h"

#include "core/Crypto.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

std::string dataFileSystemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string dataFileKindReason(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link, which is not followed";
    if (S_ISDIR(mode)) return "it is a directory";
    return "it is not a regular file";
}

// open(2) as DataFile::open describes it; -1 with the reason and errno's value in *error.
int openChecked(const std::string& path, int flags, mode_t mode, std::string* reason, int* error) {
    auto fail = [&](int code, std::string why) {
        if (reason) *reason = std::move(why);
        if (error) *error = code;
        errno = code;
        return -1;
    };
    if (path.empty()) return fail(ENOENT, dataFileSystemReason(ENOENT));
    const bool truncate = (flags & O_TRUNC) != 0;
    // Not blocking: a FIFO opened for reading would wait for a writer before fstat could
    // tell what it is.
    const int openFlags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = ::open(path.c_str(), openFlags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        // A link (ELOOP), a folder opened for writing (EISDIR), a FIFO without a reader
        // (ENXIO): say what is there rather than the system's riddle.
        if (code == ELOOP || code == EISDIR || code == ENXIO)
            if (auto problem = DataFile::problem(path)) return fail(code, *problem);
        return fail(code, dataFileSystemReason(code));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code, dataFileSystemReason(code));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, dataFileKindReason(info.st_mode));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code, dataFileSystemReason(code));
    }
    return fd;
}

} // namespace

std::optional<std::string> DataFile::problem(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0) return std::nullopt;
    if (S_ISREG(info.st_mode)) return std::nullopt;
    return dataFileKindReason(info.st_mode);
}

int DataFile::open(const std::string& path, int flags, mode_t mode, std::string* reason) {
    return openChecked(path, flags, mode, reason, nullptr);
}

std::optional<std::string> DataFile::readAll(int fd) {
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<std::string> DataFile::read(const std::string& path, std::string* reason) {
    if (reason) reason->clear();
    std::string why;
    int error = 0;
    const int fd = openChecked(path, O_RDONLY, 0, &why, &error);
    if (fd < 0) {
        if (reason && error != ENOENT) *reason = std::move(why);
        return std::nullopt;
    }
    auto bytes = readAll(fd);
    const int readError = errno; // read(2)'s, when it failed
    ::close(fd);
    if (!bytes && reason) *reason = dataFileSystemReason(readError);
    return bytes;
}

int DataFile::createTemporaryBeside(const std::string& path, std::string* temporaryPath, mode_t mode,
                                    std::string* reason) {
    int error = EEXIST;
    // A name taken by anything (a file, a link planted there) is passed over, never opened.
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        std::string name = path + ".tmp-";
        for (char c : uuidString())
            if (c != '-' && name.size() < path.size() + 5 + 12) name += c;
        int fd;
        do {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            if (temporaryPath) *temporaryPath = std::move(name);
            return fd;
        }
        error = errno;
    }
    if (reason) *reason = dataFileSystemReason(error);
    return -1;
}

} // namespace core
