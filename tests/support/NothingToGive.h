#pragma once
// A file that stat calls regular but that has nothing to give now, as /proc/kmsg is to one who
// may read it, on every machine: the outside-file reader opens, in place of a regular file it
// has looked at, a FIFO that this object holds open for writing and writes nothing into beyond
// the bytes it was given. Read without waiting, it gives those bytes and then nothing now; a
// read that waited would wait until release() or the end of this object, which close the
// writing end (the read then finds the file's end).
#include "core/OutsideFile.h"
#include "support/Wait.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// Why the kernel's log cannot be opened here (reading it takes CAP_SYSLOG), for a test of it to
// be skipped with; none when it can.
inline std::optional<std::string> kernelLogUnreadable() {
    const int probe = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        return "/proc/kmsg cannot be opened here (" + std::string(std::strerror(errno)) +
               "): reading it takes CAP_SYSLOG";
    ::close(probe);
    return std::nullopt;
}

class NothingToGive {
public:
    // In place of `named`, which the test has made a regular file; `given` comes first.
    explicit NothingToGive(std::string named, const std::string& given = {})
        : _named(std::move(named)) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-nothing-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return;
        _folder = pattern;
        const std::string fifo = _folder + "/fifo";
        if (::mkfifo(fifo.c_str(), 0600) != 0) return;
        // Read and write: opening never waits for the other end, and the FIFO keeps a writer.
        _writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (_writer < 0) return;
        if (!given.empty() &&
            ::write(_writer, given.data(), given.size()) != static_cast<ssize_t>(given.size())) {
            release();
            return;
        }
        core::OutsideFile::openInsteadForTesting(_named, fifo);
    }
    ~NothingToGive() {
        core::OutsideFile::openInsteadForTesting({}, {});
        release();
        std::error_code ec;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
    }
    NothingToGive(const NothingToGive&) = delete;
    NothingToGive& operator=(const NothingToGive&) = delete;

    // Whether the FIFO stands in place of the file.
    bool ready() const { return _writer >= 0; }
    // Closes the writing end: a read still waiting finds the file's end.
    void release() {
        if (_writer >= 0) ::close(_writer);
        _writer = -1;
    }

private:
    std::string _named;
    std::string _folder;
    int _writer = -1;
};

// What `read()` gives, read on a thread of its own; none, and a failure naming `what`, when it
// has not ended within the wait bound: it waits on the file. That thread is then left to its
// wait (it holds nothing of the test's), so that a file nobody can close, /proc/kmsg, fails the
// test instead of holding it.
template <class T> std::optional<T> readWithin(std::function<T()> read, const std::string& what) {
    auto result = std::make_shared<std::promise<T>>();
    std::future<T> done = result->get_future();
    std::thread([result, read = std::move(read)] { result->set_value(read()); }).detach();
    const ::testing::AssertionResult ended =
        waitUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, what);
    if (!ended) {
        ADD_FAILURE() << ended.message();
        return std::nullopt;
    }
    return done.get();
}

} // namespace testsupport
