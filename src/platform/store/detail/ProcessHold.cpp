#include "store/detail/ProcessHold.h"

#include "core/DataFile.h"
#include "core/Shown.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace store::detail {

namespace {

// Where SQLite's unix locking places its locks on a database file (fixed by the file format,
// so that every version agrees): a reader takes the pending byte for reading a moment while it
// takes the shared range for reading, which it keeps while it reads (in WAL, while it has the
// file open); a writer in rollback mode takes the pending byte, then the shared range, for
// writing. The hold is the shared range taken for writing: no other process can read under it.
// The connections of this process never lock that range again while one of them reads the file
// in WAL (the process holds it already), nor does closing one of them unlock it: only the last
// one to close unlocks the whole file. They do lock and unlock the pending byte.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

struct Held {
    ProcessHold::FileKey key;
    // The descriptor opened for the hold, closed only at the release; the one the hold is
    // taken with, -1 when that is not the file (replaced as it was opened).
    int descriptor = -1;
    int holdWith = -1;
    int stores = 0;
    bool holding = false;
};

struct Holds {
    std::mutex mutex;
    std::vector<Held> held;
};

Holds& holds() {
    static auto* instance = new Holds(); // outlives every store, whatever order statics end in
    return *instance;
}

bool lockRange(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

std::optional<ProcessHold::FileKey> keyOf(const std::string& path) {
    const std::optional<core::DataFile::Place> where = core::DataFile::place(path, false);
    struct stat file {};
    if (!where || ::fstatat(where->folder.get(), where->name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return ProcessHold::FileKey(file.st_dev, file.st_ino);
}

} // namespace

ProcessHold::Taken ProcessHold::take(const std::string& path, double seconds, std::optional<FileKey>* key,
                                     std::string* reason) {
    Holds& all = holds();
    // Held while waiting too: two stores of the process on one file take it one after the other.
    std::lock_guard guard(all.mutex);
    key->reset();
    const std::optional<FileKey> file = keyOf(path);
    if (!file) {
        if (reason) *reason = path + " is no longer there";
        return Taken::Failed;
    }
    auto entry =
        std::find_if(all.held.begin(), all.held.end(), [&](const Held& h) { return h.key == *file; });
    if (entry == all.held.end()) {
        std::string why;
        const int fd = core::DataFile::open(path, O_RDWR, 0600, &why);
        if (fd < 0) {
            if (reason) *reason = "cannot open " + path + ": " + why;
            return Taken::Failed;
        }
        // Kept until the release even when it is not the file looked at (replaced meanwhile):
        // closing it could drop locks.
        struct stat opened {};
        const bool same = ::fstat(fd, &opened) == 0 && FileKey(opened.st_dev, opened.st_ino) == *file;
        entry = all.held.insert(all.held.end(), Held{*file, fd, same ? fd : -1, 0, false});
    }
    *key = file;
    ++entry->stores;
    if (entry->holding) return Taken::Held;
    if (entry->holdWith < 0) {
        if (reason) *reason = path + " was replaced while it was opened";
        return Taken::Failed;
    }
    const int fd = entry->holdWith;

    // Once the pending byte is ours no other process begins to read; those that read already
    // are waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool pending = false;
    for (;;) {
        pending = pending || lockRange(fd, F_WRLCK, kPendingByte, 1);
        entry->holding = pending && lockRange(fd, F_WRLCK, kSharedFirst, kSharedSize);
        if (entry->holding || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pending) lockRange(fd, F_UNLCK, kPendingByte, 1);
    return entry->holding ? Taken::Held : Taken::InUse;
}

void ProcessHold::release(const FileKey& key) {
    Holds& all = holds();
    int descriptor = -1;
    {
        std::lock_guard guard(all.mutex);
        for (auto it = all.held.begin(); it != all.held.end(); ++it) {
            if (it->key != key || --it->stores > 0) continue;
            descriptor = it->descriptor;
            all.held.erase(it);
            break;
        }
    }
    if (descriptor >= 0) ::close(descriptor);
}

std::vector<ProcessHold::Holder> ProcessHold::holdersOf(const std::string& path) {
    std::vector<Holder> holders;
    const std::optional<FileKey> file = keyOf(path);
    if (!file) return holders;
    char self[64];
    std::snprintf(self, sizeof self, "%02x:%02x:%llu", major(file->first), minor(file->first),
                  static_cast<unsigned long long>(file->second));
    const std::string ourselves = std::to_string(::getpid());
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: POSIX  ADVISORY  READ 4242 08:02:1234567 128 128"; a waiter's line has "->". A
        // process the system shows no number of (another namespace's) has 0 or -1.
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, inode;
        fields >> number >> kind >> mode >> access >> pid >> inode;
        if (kind == "->" || inode != self || pid == ourselves) continue;
        char* end = nullptr;
        const long value = std::strtol(pid.c_str(), &end, 10);
        const pid_t process = end != pid.c_str() && *end == '\0' && value > 0 ? static_cast<pid_t>(value) : 0;
        // Each process once (those without a number as one).
        if (std::any_of(holders.begin(), holders.end(),
                        [&](const Holder& h) { return h.process == process; }))
            continue;
        Holder holder;
        holder.process = process;
        if (process != 0) {
            std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
            std::getline(comm, holder.program);
            holder.program = core::shown(holder.program);
        }
        holders.push_back(std::move(holder));
    }
    return holders;
}

} // namespace store::detail
