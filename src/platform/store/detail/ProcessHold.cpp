#include "store/detail/ProcessHold.h"

#include "core/DataFile.h"
#include "core/Shown.h"

#include <chrono>
#include <cstdio>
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
    std::vector<int> descriptors;
    int stores = 0;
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

bool ProcessHold::take(const std::string& path, double seconds, std::optional<FileKey>* key) {
    Holds& all = holds();
    std::unique_lock guard(all.mutex);
    key->reset();
    std::optional<FileKey> file = keyOf(path);
    if (!file) return false;
    *key = file;
    for (Held& held : all.held) {
        if (held.key != *file) continue;
        // Another store of this process holds it already.
        ++held.stores;
        return true;
    }
    const int fd = core::DataFile::open(path, O_RDWR);
    struct stat opened {};
    all.held.push_back({*file, {}, 1});
    if (fd < 0) return false;
    // Kept until the release even when it is not the file looked at (replaced meanwhile):
    // closing it could drop locks.
    all.held.back().descriptors.push_back(fd);
    if (::fstat(fd, &opened) != 0 || FileKey(opened.st_dev, opened.st_ino) != *file) return false;
    guard.unlock();

    // Once the pending byte is ours no other process begins to read; those that read already
    // are waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool pending = false;
    bool held = false;
    for (;;) {
        pending = pending || lockRange(fd, F_WRLCK, kPendingByte, 1);
        held = pending && lockRange(fd, F_WRLCK, kSharedFirst, kSharedSize);
        if (held || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pending) lockRange(fd, F_UNLCK, kPendingByte, 1);
    return held;
}

void ProcessHold::release(const FileKey& key) {
    Holds& all = holds();
    std::vector<int> descriptors;
    {
        std::lock_guard guard(all.mutex);
        for (auto it = all.held.begin(); it != all.held.end(); ++it) {
            if (it->key != key || --it->stores > 0) continue;
            descriptors = std::move(it->descriptors);
            all.held.erase(it);
            break;
        }
    }
    for (int fd : descriptors)
        ::close(fd);
}

std::string ProcessHold::holderOf(const std::string& path) {
    const std::optional<FileKey> file = keyOf(path);
    if (!file) return {};
    char self[64];
    std::snprintf(self, sizeof self, "%02x:%02x:%llu", major(file->first), minor(file->first),
                  static_cast<unsigned long long>(file->second));
    const std::string ourselves = std::to_string(::getpid());
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: POSIX  ADVISORY  READ 4242 08:02:1234567 128 128"; a waiter's line has "->".
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, inode;
        fields >> number >> kind >> mode >> access >> pid >> inode;
        if (kind == "->" || inode != self || pid == ourselves) continue;
        if (pid.empty() || pid == "-1") return {};
        std::string name;
        std::ifstream comm("/proc/" + pid + "/comm");
        std::getline(comm, name);
        return (name.empty() ? std::string() : core::shown(name) + ", ") + "process " + pid;
    }
    return {};
}

} // namespace store::detail
