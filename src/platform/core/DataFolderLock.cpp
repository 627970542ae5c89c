#include "core/DataFolderLock.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

// The process id written in the lock file; 0 when there is none (yet).
pid_t lockHolder(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    return DataFolderLock::holderWritten(std::string_view(text, static_cast<size_t>(n))).value_or(0);
}

} // namespace

std::optional<pid_t> DataFolderLock::holderWritten(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.empty()) return 0;
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::unique_ptr<DataFolderLock> DataFolderLock::acquire(const std::string& root, Refusal* refusal,
                                                        std::string_view fileName) {
    const std::string path = FileSystem::join(root, fileName);
    // Never through a link, and only onto a regular file: the process id below overwrites
    // what the file held. Not inherited by programs the application starts (O_CLOEXEC): the
    // lock belongs to this process.
    std::string reason;
    const int fd = DataFile::open(path, O_RDWR | O_CREAT, 0600, &reason);
    if (fd < 0) {
        if (refusal) *refusal = {false, 0, std::move(reason), path};
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        if (refusal) {
            if (error == EWOULDBLOCK)
                *refusal = {true, lockHolder(fd), {}, path};
            else
                *refusal = {false, 0, std::error_code(error, std::generic_category()).message(), path};
        }
        ::close(fd);
        return nullptr;
    }
    // The file is ours now; what an earlier holder wrote goes.
    const pid_t earlier = lockHolder(fd);
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Should this fail, the lock holds all the same; only the name of its holder is missing.
    const bool named = ::ftruncate(fd, 0) == 0 &&
                       ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)named;
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(path, fd, earlier));
}

DataFolderLock::DataFolderLock(std::string path, int fd, pid_t earlierHolder)
    : _path(std::move(path))
    , _fd(fd)
    , _earlierHolder(earlierHolder) {}

DataFolderLock::~DataFolderLock() {
    // The file stays: removing it would let a process that opened it just before take a lock
    // on a file nobody else can find any more.
    ::close(_fd);
}

} // namespace core
