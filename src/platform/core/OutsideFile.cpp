#include "core/OutsideFile.h"

#include "core/DataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace core {

namespace {

Descriptor refuse(OutsideFile::Refusal* refusal, int error, mode_t mode, uint64_t size, std::string reason) {
    if (refusal) *refusal = OutsideFile::Refusal{error, mode, size, std::move(reason)};
    errno = error;
    return {};
}

Descriptor refuseForError(OutsideFile::Refusal* refusal, int error) {
    return refuse(refusal, error, 0, 0,
                  error == ENOENT ? std::string()
                                  : "it cannot be read (" +
                                        std::error_code(error, std::generic_category()).message() + ")");
}

// Refused unless `info` tells of a regular file within the limit.
bool acceptable(const struct stat& info, uint64_t maxBytes, OutsideFile::Refusal* refusal) {
    if (!S_ISREG(info.st_mode)) {
        refuse(refusal, EINVAL, info.st_mode, 0, DataFile::kindReason(info.st_mode));
        return false;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > maxBytes) {
        refuse(refusal, EFBIG, info.st_mode, size, DataFile::tooLargeReason(size, maxBytes));
        return false;
    }
    return true;
}

// Opened without waiting (a FIFO would wait for a writer), and left so for every read.
int openWithoutWaiting(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

struct Substitute {
    std::mutex mutex;
    std::string named, instead;
};

Substitute& substitute() {
    static Substitute s;
    return s;
}

// What the tests have opened in place of `path`; empty for the file itself.
std::string openedInstead(const std::string& path) {
    Substitute& s = substitute();
    std::lock_guard lock(s.mutex);
    return !s.named.empty() && s.named == path ? s.instead : std::string();
}

} // namespace

void OutsideFile::openInsteadForTesting(const std::string& named, const std::string& instead) {
    Substitute& s = substitute();
    std::lock_guard lock(s.mutex);
    s.named = named;
    s.instead = named.empty() ? std::string() : instead;
}

Descriptor OutsideFile::open(const std::string& path, uint64_t maxBytes, Refusal* refusal) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return refuseForError(refusal, errno);
    if (!acceptable(info, maxBytes, refusal)) return {};
    // Looked at again once open: something else may have been put in its place meanwhile.
    Descriptor file(openWithoutWaiting(path));
    if (!file) return refuseForError(refusal, errno);
    if (::fstat(file.get(), &info) != 0) return refuseForError(refusal, errno);
    if (!acceptable(info, maxBytes, refusal)) return {};
    if (const std::string instead = openedInstead(path); !instead.empty()) {
        const int fd = openWithoutWaiting(instead);
        if (fd < 0) return refuseForError(refusal, errno);
        file = Descriptor(fd);
    }
    // Never made blocking: a file that stat calls regular may still have nothing to give now
    // (/proc/kmsg), and a read of it would then wait for ever.
    return file;
}

std::optional<std::string> OutsideFile::read(const std::string& path, uint64_t maxBytes,
                                             std::string* reason) {
    Refusal refusal;
    const Descriptor file = open(path, maxBytes, &refusal);
    if (!file) {
        if (reason) *reason = refusal.reason;
        return std::nullopt;
    }
    return DataFile::readAll(file.get(), maxBytes, reason);
}

} // namespace core
