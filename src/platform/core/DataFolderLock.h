#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace core {

// Keeps one running application per data folder: an advisory lock on the file "rizare.lock"
// in the data root, held for as long as the object lives. The system lets go of it when the
// process ends, however it ends, so a lock left behind by a process that died never blocks
// the next start. The holder writes its process id into the file, so that another process can
// say who has the folder. The file is never opened through a link nor unless it is a regular
// file, so a link planted in its place leaves what it points at alone. The headless
// demonstration keeps its output folder the same way, with a lock file of another name.
class DataFolderLock {
public:
    static constexpr char kFileName[] = "rizare.lock";

    // Why the lock was not taken.
    struct Refusal {
        // Another process holds it; `holder` is its process id (0 when it has not written
        // it yet). Otherwise the lock file could not be opened, for `reason` (a symbolic
        // link, a folder or anything but a regular file in its place is refused).
        bool inUse = false;
        pid_t holder = 0;
        std::string reason;
        // The lock file.
        std::string path;
    };

    // Takes the lock of the folder `root` (which must exist), in its lock file `fileName`.
    // None, with the reason in *refusal, when another process has it or the lock file cannot
    // be opened.
    static std::unique_ptr<DataFolderLock> acquire(const std::string& root, Refusal* refusal = nullptr,
                                                   std::string_view fileName = kFileName);

    // The process id that a lock file's text names: 0 for an empty one (a holder that has not
    // written it yet, or a file just made); none for a text that is no process id.
    static std::optional<pid_t> holderWritten(std::string_view text);

    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    const std::string& path() const { return _path; }
    // The process id that the file held when this lock was taken: the last holder's, which
    // has ended; 0 when there was none (a file made just now).
    pid_t earlierHolder() const { return _earlierHolder; }

private:
    DataFolderLock(std::string path, int fd, pid_t earlierHolder);
    std::string _path;
    int _fd;
    pid_t _earlierHolder;
};

} // namespace core
