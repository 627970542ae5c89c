#include "store/EmptyStore.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "store/detail/SqliteFile.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The smallest database SQLite writes: its header on a page of the smallest size.
constexpr off_t kSmallestDatabase = 512;

// Whether SQLite reads the file as a database with nothing in its schema: no table, index, view
// or trigger, hence no row of anyone's. Looked at as a file nobody changes: no lock is taken
// and no journal read. SQLite keeps a descriptor it opened on a file that this process has
// locked elsewhere, so a look never drops a store's locks.
bool isDatabaseWithoutSchema(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    bool none = false;
    if (sqlite3_open_v2(detail::lookingUri(path).c_str(), &db, detail::lookingFlags(path), nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        none = sqlite3_column_int64(s, 0) == 0;
    sqlite3_finalize(s);
    sqlite3_close_v2(db);
    return none;
}

// Whether the journal `name` of the open folder holds anything: false when it is not there or
// is empty; none when something else than a regular file is there.
std::optional<bool> journalHolds(int folder, const std::string& name) {
    struct stat journal {};
    if (::fstatat(folder, name.c_str(), &journal, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    if (!S_ISREG(journal.st_mode)) return std::nullopt;
    return journal.st_size > 0;
}

// The state of `name` in the open folder (`path` names the same file); *file receives what is
// there, *held what the file is when it holds nothing.
StoreFileState stateIn(int folder, const std::string& name, const std::string& path, struct stat* file,
                       std::string* held) {
    if (::fstatat(folder, name.c_str(), file, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? StoreFileState::Missing : StoreFileState::Other;
    if (!S_ISREG(file->st_mode) || file->st_nlink != 1) return StoreFileState::Other;
    // SQLite reads a file of 1 byte as one of 0 (a byte its locking once wrote there) and
    // drops a "-journal" beside either: only a "-wal" may hold what such a file stood for.
    const bool tiny = file->st_size <= 1;
    if (!tiny && (file->st_size < kSmallestDatabase || !isDatabaseWithoutSchema(path)))
        return StoreFileState::Other;
    if (held)
        *held = file->st_size == 0 ? "an empty file"
                : tiny             ? "a file of 1 byte"
                                   : "a database without tables";
    std::optional<bool> holds = journalHolds(folder, name + "-wal");
    if (holds && !*holds && !tiny) holds = journalHolds(folder, name + "-journal");
    if (!holds) return StoreFileState::Other;
    return *holds ? StoreFileState::EmptyWithJournal : StoreFileState::Empty;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

StoreFileState storeFileState(const std::string& path, std::string* held) {
    std::optional<core::DataFile::Place> where = core::DataFile::place(path, false);
    if (!where) return errno == ENOENT ? StoreFileState::Missing : StoreFileState::Other;
    struct stat file {};
    return stateIn(where->folder.get(), where->name, path, &file, held);
}

bool holdsNoStore(const std::string& path) {
    const StoreFileState state = storeFileState(path);
    return state == StoreFileState::Missing || state == StoreFileState::Empty;
}

bool replaceEmptyStoreFile(const std::string& path, std::string_view bytes, std::string* reason) {
    auto fail = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    const std::string changed = path + " no longer holds nothing";
    core::DataFile::Refusal refusal;
    std::optional<core::DataFile::Place> where = core::DataFile::place(path, false, &refusal);
    if (!where) return fail(refusal.text());
    const int folder = where->folder.get();
    const std::string& name = where->name;
    struct stat empty {};
    if (stateIn(folder, name, path, &empty, nullptr) != StoreFileState::Empty) return fail(changed);

    // The copy goes whole to a new name of our own beside it first.
    std::string temporary, why;
    const int fd = core::DataFile::createTemporaryIn(folder, name, &temporary, 0600, &why);
    if (fd < 0) return fail(why);
    ::close(fd);
    const std::string temporaryPath = (std::filesystem::path(path).parent_path() / temporary).string();
    if (!core::FileSystem::writeAtomically(temporaryPath, bytes, empty.st_mode & 0600, &why)) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(why);
    }
    // The same file, unchanged and holding nothing still, and no journal beside it took
    // anything meanwhile.
    struct stat now {};
    if (stateIn(folder, name, path, &now, nullptr) != StoreFileState::Empty || !sameFile(now, empty)) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(changed);
    }
    for (const char* journal : {"-wal", "-shm", "-journal"})
        ::unlinkat(folder, (name + journal).c_str(), 0);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(why);
    }
    return true;
}

} // namespace store
