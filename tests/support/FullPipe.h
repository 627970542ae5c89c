#pragma once
// A pipe full before anyone writes into it: a writer that waits for a reader waits at its first
// line, and one that never waits leaves its lines out.
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace testsupport {

// Fills the pipe whose writing end is `writeEnd` through a writer of its own (a non-blocking
// flag on that end would reach whoever else writes there, a child among them), with NUL bytes,
// which no line holds, so that a reader can leave them out.
inline bool fillPipe(int writeEnd) {
    const int fd =
        ::open(("/proc/self/fd/" + std::to_string(writeEnd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string block(4096, '\0');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    return true;
}

} // namespace testsupport
