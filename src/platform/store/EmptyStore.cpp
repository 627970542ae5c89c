#include "store/EmptyStore.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The state of `name` in the open folder; *file receives what is there.
StoreFileState stateIn(int folder, const std::string& name, struct stat* file) {
    if (::fstatat(folder, name.c_str(), file, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? StoreFileState::Missing : StoreFileState::Other;
    if (!S_ISREG(file->st_mode) || file->st_nlink != 1 || file->st_size != 0) return StoreFileState::Other;
    struct stat wal {};
    if (::fstatat(folder, (name + "-wal").c_str(), &wal, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? StoreFileState::Empty : StoreFileState::Other;
    if (!S_ISREG(wal.st_mode)) return StoreFileState::Other;
    return wal.st_size == 0 ? StoreFileState::Empty : StoreFileState::EmptyWithJournal;
}

} // namespace

StoreFileState storeFileState(const std::string& path) {
    std::optional<core::DataFile::Place> where = core::DataFile::place(path, false);
    if (!where) return errno == ENOENT ? StoreFileState::Missing : StoreFileState::Other;
    struct stat file {};
    return stateIn(where->folder.get(), where->name, &file);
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
    const std::string noLongerEmpty = path + " is no longer an empty file";
    core::DataFile::Refusal refusal;
    std::optional<core::DataFile::Place> where = core::DataFile::place(path, false, &refusal);
    if (!where) return fail(refusal.text());
    const int folder = where->folder.get();
    const std::string& name = where->name;
    struct stat empty {};
    if (stateIn(folder, name, &empty) != StoreFileState::Empty) return fail(noLongerEmpty);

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
    // The same file, still empty, and no journal beside it took anything meanwhile.
    struct stat now {};
    if (stateIn(folder, name, &now) != StoreFileState::Empty || now.st_dev != empty.st_dev ||
        now.st_ino != empty.st_ino) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return fail(noLongerEmpty);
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
