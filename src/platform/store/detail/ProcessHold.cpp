#include "store/detail/ProcessHold.h"

#include "core/DataFile.h"
#include "core/Shown.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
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

namespace {

// The file as the system's lists of locks name it: "08:02:1234567".
std::string listedName(const ProcessHold::FileKey& file) {
    char name[64];
    std::snprintf(name, sizeof name, "%02x:%02x:%llu", major(file.first), minor(file.first),
                  static_cast<unsigned long long>(file.second));
    return name;
}

// One lock as the system lists it, in /proc/locks and after "lock:" in a descriptor's details
// (/proc/PID/fdinfo/FD): "1: POSIX  ADVISORY  READ 4242 08:02:1234567 128 128". The process is 0
// where the list shows no number (0 or -1: a lock of an open file rather than of a process, or a
// process of another namespace). A waiter's line ("1: -> POSIX ...") is no lock held.
struct ListedLock {
    pid_t process = 0;
    std::string file;
};

std::optional<ListedLock> listedLock(const std::string& line) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind >> mode >> access >> pid >> file;
    if (kind == "->" || file.empty()) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(pid.c_str(), &end, 10);
    return ListedLock{end != pid.c_str() && *end == '\0' && value > 0 ? static_cast<pid_t>(value) : 0,
                      std::move(file)};
}

// The system's list of locks as this process last read it, for every thread of it.
struct LastList {
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> readAt;
    std::vector<ListedLock> locks;
};

LastList& lastList() {
    static auto* instance = new LastList(); // outlives every store, whatever order statics end in
    return *instance;
}

// The locks of /proc/locks: read anew, or as read less than `recent` ago.
std::vector<ListedLock> listedLocks(std::chrono::steady_clock::duration recent) {
    LastList& last = lastList();
    std::lock_guard guard(last.mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!last.readAt || now - *last.readAt >= recent) {
        last.locks.clear();
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (std::optional<ListedLock> lock = listedLock(line)) last.locks.push_back(std::move(*lock));
        last.readAt = now;
    }
    return last.locks;
}

// The processes other than `ourselves` with a lock on the file among the listed locks, in their
// order, each once (those without a number as one, 0).
std::vector<pid_t> listedHolders(const std::string& file, pid_t ourselves, const std::vector<ListedLock>& locks) {
    std::vector<pid_t> processes;
    for (const ListedLock& lock : locks) {
        if (lock.file != file || lock.process == ourselves) continue;
        if (std::find(processes.begin(), processes.end(), lock.process) == processes.end())
            processes.push_back(lock.process);
    }
    return processes;
}

// A process found holding a lock on a file through one of its descriptors; `unnumbered` when
// the locks show no number of it, as /proc/locks shows them.
struct DescriptorHolder {
    pid_t process = 0;
    bool unnumbered = false;
};

// For each of the files, the processes other than `ourselves` that hold a lock on it through a
// descriptor of theirs, as the details of each descriptor on it show its locks, in the order of
// their numbers: one look at every process for all the files. Only those this process may look
// into are found: its own user's, in its namespace. Nothing is opened on the files themselves,
// which would drop locks of this process.
std::vector<std::vector<DescriptorHolder>> holdersByDescriptor(const std::vector<ProcessHold::FileKey>& files,
                                                               pid_t ourselves) {
    std::vector<std::vector<DescriptorHolder>> holders(files.size());
    std::vector<std::string> listed;
    for (const ProcessHold::FileKey& file : files)
        listed.push_back(listedName(file));
    DIR* processes = files.empty() ? nullptr : ::opendir("/proc");
    if (!processes) return holders;
    while (const dirent* entry = ::readdir(processes)) {
        char* end = nullptr;
        const long process = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || process <= 0 || process == ourselves) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        const int descriptors = ::open((folder + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptors < 0) continue; // another user's, or gone
        DIR* list = ::fdopendir(descriptors);
        if (!list) {
            ::close(descriptors);
            continue;
        }
        // Per file: none while no lock on it was found, then whether one showed the number.
        std::vector<std::optional<bool>> numbered(files.size());
        while (const dirent* descriptor = ::readdir(list)) {
            struct stat target {};
            // Follows the descriptor's link to what it has open, without opening it.
            if (descriptor->d_name[0] == '.' || ::fstatat(descriptors, descriptor->d_name, &target, 0) != 0)
                continue;
            const auto file =
                std::find(files.begin(), files.end(), ProcessHold::FileKey(target.st_dev, target.st_ino));
            if (file == files.end()) continue;
            const size_t i = static_cast<size_t>(file - files.begin());
            std::ifstream details(folder + "/fdinfo/" + descriptor->d_name);
            for (std::string line; std::getline(details, line);) {
                if (line.rfind("lock:", 0) != 0) continue;
                const std::optional<ListedLock> lock = listedLock(line.substr(5));
                if (lock && lock->file == listed[i])
                    numbered[i] = numbered[i].value_or(false) || lock->process > 0;
            }
        }
        ::closedir(list);
        for (size_t i = 0; i < files.size(); ++i)
            if (numbered[i]) holders[i].push_back({static_cast<pid_t>(process), !*numbered[i]});
    }
    ::closedir(processes);
    return holders;
}

// The list a survey read and its look at every process, while it lasts.
struct Surveyed {
    std::mutex mutex;
    int surveys = 0;
    std::vector<ListedLock> listed;
    std::vector<ProcessHold::FileKey> files;
    std::vector<std::vector<DescriptorHolder>> holders;
};

Surveyed& surveyed() {
    static auto* instance = new Surveyed(); // outlives every store, whatever order statics end in
    return *instance;
}

ProcessHold::Holder holderOf(pid_t process) {
    ProcessHold::Holder holder;
    holder.process = process;
    if (process != 0) {
        std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
        std::getline(comm, holder.program);
        holder.program = core::shown(holder.program);
    }
    return holder;
}

} // namespace

std::vector<ProcessHold::Holder> ProcessHold::holdersOf(const std::string& path, Look look) {
    std::vector<Holder> holders;
    if (look == Look::File) {
        if (const std::optional<pid_t> process = Watch(path).aHolder()) holders.push_back(holderOf(*process));
        return holders;
    }
    const std::optional<FileKey> file = keyOf(path);
    if (!file) return holders;
    const pid_t ourselves = ::getpid();
    std::optional<std::vector<ListedLock>> listed;
    std::optional<std::vector<DescriptorHolder>> found;
    {
        Surveyed& survey = surveyed();
        std::lock_guard guard(survey.mutex);
        const auto at = std::find(survey.files.begin(), survey.files.end(), *file);
        if (at != survey.files.end()) {
            listed = survey.listed;
            found = survey.holders[static_cast<size_t>(at - survey.files.begin())];
        }
    }
    if (!listed) listed = listedLocks({});
    for (const pid_t process : listedHolders(listedName(*file), ourselves, *listed))
        holders.push_back(holderOf(process));
    // The system's list is read a page at a time, and a lock that goes away meanwhile ahead of the
    // next page moves the rest of the list up: a lock held all along can be missed while other
    // programs take and drop theirs. The locks each process holds through its descriptors are read
    // whole, so every holder that can be looked into is found there.
    if (!found) found = holdersByDescriptor({*file}, ourselves).front();
    for (const DescriptorHolder& holder : *found) {
        const auto known = [&](pid_t process) {
            return std::find_if(holders.begin(), holders.end(),
                                [&](const Holder& h) { return h.process == process; });
        };
        if (known(holder.process) != holders.end()) continue;
        // The list showed it without its number.
        if (const auto unnumbered = known(0); holder.unnumbered && unnumbered != holders.end())
            *unnumbered = holderOf(holder.process);
        else
            holders.push_back(holderOf(holder.process));
    }
    return holders;
}

ProcessHold::Survey::Survey(const std::vector<std::string>& paths) {
    std::vector<FileKey> files;
    for (const std::string& path : paths)
        if (const std::optional<FileKey> file = keyOf(path)) files.push_back(*file);
    Surveyed& survey = surveyed();
    {
        std::lock_guard guard(survey.mutex);
        if (survey.surveys++ > 0) return; // the first one's look stands
    }
    // Each is read once, outside the lock: a survey that ends meanwhile leaves this one's in place.
    std::vector<ListedLock> listed = listedLocks({});
    std::vector<std::vector<DescriptorHolder>> holders = holdersByDescriptor(files, ::getpid());
    std::lock_guard guard(survey.mutex);
    survey.listed = std::move(listed);
    survey.files = std::move(files);
    survey.holders = std::move(holders);
}

ProcessHold::Survey::~Survey() {
    Surveyed& survey = surveyed();
    std::lock_guard guard(survey.mutex);
    if (--survey.surveys > 0) return;
    survey.listed.clear();
    survey.files.clear();
    survey.holders.clear();
}

bool ProcessHold::Survey::active() {
    Surveyed& survey = surveyed();
    std::lock_guard guard(survey.mutex);
    return survey.surveys > 0;
}

ProcessHold::Watch::Watch(const std::string& path)
    : _path(path) {
    Holds& all = holds();
    std::lock_guard guard(all.mutex);
    const std::optional<FileKey> file = keyOf(path);
    if (!file) return;
    auto entry =
        std::find_if(all.held.begin(), all.held.end(), [&](const Held& h) { return h.key == *file; });
    if (entry == all.held.end()) {
        // For writing, as a hold takes it: a store of the process that opens the file meanwhile
        // holds it through this descriptor.
        const int fd = core::DataFile::open(path, O_RDWR, 0600, nullptr);
        if (fd < 0) return;
        struct stat opened {};
        const bool same = ::fstat(fd, &opened) == 0 && FileKey(opened.st_dev, opened.st_ino) == *file;
        entry = all.held.insert(all.held.end(), Held{*file, fd, same ? fd : -1, 0, false});
    }
    ++entry->stores;
    _key = file;
    _descriptor = entry->holdWith;
}

ProcessHold::Watch::~Watch() {
    if (_key) release(*_key);
}

std::optional<pid_t> ProcessHold::Watch::aHolder() const {
    if (_descriptor >= 0) {
        // The first lock of another process in the way of one over the whole file; the
        // process's own are in the way of none. Its process is shown as 0 from another
        // namespace, and as -1 for a lock of an open file rather than of a process.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(_descriptor, F_GETLK, &lock) == 0)
            return lock.l_type == F_UNLCK ? std::nullopt : std::optional<pid_t>(std::max<pid_t>(lock.l_pid, 0));
    }
    const std::optional<FileKey> file = keyOf(_path);
    if (!file) return std::nullopt;
    const std::vector<pid_t> listed = listedHolders(listedName(*file), ::getpid(), listedLocks(kListAgain));
    return listed.empty() ? std::nullopt : std::optional<pid_t>(listed.front());
}

} // namespace store::detail
