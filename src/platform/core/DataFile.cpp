/*
 * Opens, reads, creates, renames and removes files relative to an open folder instead of by their
 * whole path. Below the data root, openFolder walks one component at a time and refuses symbolic
 * links and ".."; other paths are opened as they are named. place() splits a path into its open
 * folder and last name, and the file operations then act on that pair, so a folder exchanged on
 * the path afterwards does not lead them elsewhere. Refusals come back as a Refusal or a reason
 * text.
 */
#include "core/DataFile.h"

#include "core/Crypto.h"
#include "core/Folders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace core {

namespace {

std::string dataFileSystemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// A link shows here only when the mode was taken without following it (AT_SYMLINK_NOFOLLOW).
std::string dataFileKindReason(mode_t mode) {
    if (S_ISLNK(mode)) return DataFile::kSymbolicLinkReason;
    if (S_ISDIR(mode)) return "it is a directory";
    return "it is not a regular file";
}

// The data root as the folders below it are spelt: without a trailing slash.
std::string dataRootText() {
    std::string root = Folders::dataRoot();
    // Stops at one character, so that a root of "/" stays "/".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// What `path` names below `root`; none when it is not below it (or is the root itself).
std::optional<std::string_view> partBelow(std::string_view path, const std::string& root) {
    if (root.empty()) return std::nullopt;
    // The length of the root with its slash. For "/data" it is 6: "/data/a" has its slash at index
    // 5 and leaves "a", while "/database" has a 'b' there and is not below. The root "/" is its
    // own slash, hence 1.
    const size_t prefix = root == "/" ? 1 : root.size() + 1;
    if (path.size() <= prefix || path.compare(0, root.size(), root) != 0 || path[prefix - 1] != '/')
        return std::nullopt;
    std::string_view rest = path.substr(prefix);
    // Nothing but slashes and single dots names the root itself. A ".." is kept as a part below,
    // so that openFolder gets to see and refuse it.
    if (rest.find_first_not_of("/.") == std::string_view::npos && rest.find("..") == std::string_view::npos)
        return std::nullopt; // "root/", "root/./"
    return rest;
}

} // namespace

// One step of the walk: the name must be a real folder directly in `folder`, since O_NOFOLLOW
// refuses a link. On failure openFolder decides by errno what to do next, so nothing may disturb
// it in between.
Descriptor DataFile::openSubfolder(int folder, const std::string& name) {
    int fd;
    do {
        fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return Descriptor(fd);
}

// The names in `folder`, which stays the caller's. The duplicate shares its reading position with
// the original, hence the rewind: without it, a second listing of the same descriptor would begin
// where the first one ended.
std::optional<std::vector<std::string>> DataFile::namesIn(int folder) {
    // A descriptor of its own: the folder's stays open, and is read from its start.
    const int fd = ::dup(folder);
    if (fd < 0) return std::nullopt;
    // From here the stream owns the duplicate and closedir closes both. Only when fdopendir fails
    // is the descriptor still ours to close, with errno kept across the close.
    std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(fd), &::closedir);
    if (!entries) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    ::rewinddir(entries.get());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::string_view name = entry->d_name;
        // removeAt goes into each name it gets from here: "." would lead it into the same folder
        // again, ".." out of it.
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

bool DataFile::isBelowDataRoot(const std::string& path) {
    return partBelow(path, dataRootText()).has_value();
}

// With `create`, missing folders are made on the way. On failure the descriptor is empty, errno
// holds the error, and the refusal names the folder at which the walk stopped, not the whole path
// asked for.
Descriptor DataFile::openFolder(const std::string& path, bool create, Refusal* refusal) {
    auto fail = [refusal](std::string folder, int error, std::string reason) {
        if (refusal) *refusal = {std::move(folder), std::move(reason), error};
        errno = error;
        return Descriptor();
    };
    if (path.empty()) return fail(path, ENOENT, dataFileSystemReason(ENOENT));
    const std::string root = dataRootText();
    const std::optional<std::string_view> below = partBelow(path, root);
    // The root, and folders that are not the application's, as they are named.
    const std::string& named = below ? root : path;
    if (create) {
        // The error is not looked at: the open below decides whether the folder is there and gives
        // the reason.
        std::error_code ec;
        std::filesystem::create_directories(named, ec);
    }
    // No O_NOFOLLOW here, unlike in the steps below: the data root itself may be a link.
    Descriptor folder(::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        const int error = errno;
        return fail(named, error, dataFileSystemReason(error));
    }
    if (!below) return folder;

    // Serves the messages only. It starts empty for "/", so that the first part gives "/a" and not
    // "//a".
    std::string walked = root == "/" ? "" : root;
    std::string_view rest = *below;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // Doubled slashes and "." name the folder already in hand: "a//./b" walks a, then b.
        if (part.empty() || part == ".") continue;
        walked += "/" + part;
        // Refused even where it would lead back inside, as in "a/../b".
        if (part == "..") return fail(walked, EACCES, "it leads out of the data folder");
        Descriptor next = openSubfolder(folder.get(), part);
        if (!next && errno == ENOENT && create) {
            // EEXIST is no failure: another process may have made the folder since the look
            // before. The second openSubfolder then checks what is there, so a link that appeared
            // meanwhile is still refused.
            if (::mkdirat(folder.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
                const int error = errno;
                return fail(walked, error, dataFileSystemReason(error));
            }
            next = openSubfolder(folder.get(), part);
        }
        if (!next) {
            const int error = errno;
            // O_NOFOLLOW with O_DIRECTORY answers a link with ELOOP or ENOTDIR: say what is there.
            struct stat info {};
            if ((error == ELOOP || error == ENOTDIR) &&
                ::fstatat(folder.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                // Whichever of the two errors the system gave, the caller gets ELOOP for a link
                // and ENOTDIR for anything else that is no folder.
                if (S_ISLNK(info.st_mode)) return fail(walked, ELOOP, kSymbolicLinkReason);
                if (!S_ISDIR(info.st_mode)) return fail(walked, ENOTDIR, dataFileSystemReason(ENOTDIR));
            }
            return fail(walked, error, dataFileSystemReason(error));
        }
        folder = std::move(next);
    }
    return folder;
}

// "/data/a/b.txt" gives the open folder "/data/a" and the name "b.txt". The name itself is not
// looked up: it may be missing, or be a link or a folder, which the caller has to check.
std::optional<DataFile::Place> DataFile::place(const std::string& path, bool createFolders,
                                               Refusal* refusal) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    // "/" ends up here as well: nothing follows its only slash, so the name is empty.
    if (name.empty() || name == "." || name == "..") {
        if (refusal) *refusal = {path, dataFileSystemReason(EINVAL), EINVAL};
        errno = EINVAL;
        return std::nullopt;
    }
    // A bare name lies in the current folder. For "/x" the cut at index 0 would leave an empty
    // path, which openFolder takes for a missing folder.
    const std::string folderPath = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : trimmed.substr(0, slash);
    Descriptor folder = openFolder(folderPath, createFolders, refusal);
    if (!folder) return std::nullopt;
    return Place{std::move(folder), std::move(name)};
}

// A folder that is not there is no problem; one that is there but cannot be opened or walked to
// is.
std::optional<DataFile::Refusal> DataFile::folderProblem(const std::string& path) {
    Refusal refusal;
    if (openFolder(path, false, &refusal) || refusal.error == ENOENT) return std::nullopt;
    return refusal;
}

// Tells in advance, without opening the file, why it would be refused; none also when it does not
// exist. The file may change after the answer, so openChecked makes its own checks on what it
// opened.
std::optional<std::string> DataFile::problem(const std::string& path, Expectation expected) {
    Refusal refusal;
    // An empty path counts as a missing file; place() would refuse it with EINVAL instead.
    std::optional<Place> where = path.empty() ? std::nullopt : place(path, false, &refusal);
    if (!where) {
        if (path.empty() || refusal.error == ENOENT) return std::nullopt;
        return refusal.text();
    }
    struct stat info {};
    if (::fstatat(where->folder.get(), where->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode)) return dataFileKindReason(info.st_mode);
    // Matters only for writing in place: a replacement by rename gives this name a new file and
    // leaves the other names with the old one.
    if (expected.writtenInPlace && info.st_nlink > 1) return std::string(kHardLinkReason);
    if (expected.maxBytes && static_cast<uint64_t>(info.st_size) > *expected.maxBytes)
        return tooLargeReason(static_cast<uint64_t>(info.st_size), *expected.maxBytes);
    return std::nullopt;
}

namespace {

// open(2) as DataFile::open describes it; -1 with the reason and errno's value in *error.
int openChecked(const std::string& path, int flags, mode_t mode, std::string* reason, int* error) {
    auto fail = [&](int code, std::string why) {
        if (reason) *reason = std::move(why);
        if (error) *error = code;
        errno = code;
        return -1;
    };
    if (path.empty()) return fail(ENOENT, dataFileSystemReason(ENOENT));
    DataFile::Refusal refusal;
    std::optional<DataFile::Place> where = DataFile::place(path, false, &refusal);
    if (!where) {
        // A folder on the way that is not there is the file's not being there.
        if (refusal.error == ENOENT) return fail(ENOENT, dataFileSystemReason(ENOENT));
        return fail(refusal.error, refusal.text());
    }
    const int folder = where->folder.get();
    const char* name = where->name.c_str();
    // Held back from the open, which would empty the file before anything is known about it. It is
    // emptied by ftruncate at the end, once it has proved to be a regular file without a second
    // name.
    const bool truncate = (flags & O_TRUNC) != 0;
    // Not blocking: a FIFO opened for reading would wait for a writer before fstat could
    // tell what it is.
    const int openFlags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do {
        fd = ::openat(folder, name, openFlags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        // A link (ELOOP), a folder opened for writing (EISDIR), a FIFO without a reader
        // (ENXIO): say what is there rather than the system's riddle.
        struct stat info {};
        if ((code == ELOOP || code == EISDIR || code == ENXIO) &&
            ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
            return fail(code, dataFileKindReason(info.st_mode));
        return fail(code, dataFileSystemReason(code));
    }
    struct stat info {};
    // Asks the open descriptor, not the name, so the file that is checked is the one handed out
    // even if the name changes meanwhile.
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code, dataFileSystemReason(code));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        // Folders and FIFOs opened for reading get this far, because their opening succeeds.
        return fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, dataFileKindReason(info.st_mode));
    }
    // A second name of the file may be someone else's file: what is written here would be
    // written there.
    if ((flags & O_ACCMODE) != O_RDONLY && info.st_nlink > 1) {
        ::close(fd);
        return fail(EMLINK, DataFile::kHardLinkReason);
    }
    // O_NONBLOCK was for the opening only; what the caller gets blocks as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(code, dataFileSystemReason(code));
    }
    return fd;
}

} // namespace

std::string DataFile::kindReason(mode_t mode) {
    return dataFileKindReason(mode);
}

int DataFile::open(const std::string& path, int flags, mode_t mode, std::string* reason) {
    return openChecked(path, flags, mode, reason, nullptr);
}

std::string DataFile::tooLargeReason(uint64_t size, uint64_t maxBytes) {
    return "it is too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")";
}

// Reads from the descriptor's current position to the end and leaves it open. Exactly `maxBytes`
// bytes are still accepted; one more gives none with EFBIG, and what was read up to then is
// dropped.
std::optional<std::string> DataFile::readAll(int fd, uint64_t maxBytes, std::string* reason) {
    std::string bytes;
    struct stat info {};
    // Refuses a file that is too large before reading any of it. Other kinds have no size to go
    // by, and files in /proc may say 0, so the loop below enforces the limit by itself.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<uint64_t>(info.st_size);
        if (size > maxBytes) {
            if (reason) *reason = tooLargeReason(size, maxBytes);
            errno = EFBIG;
            return std::nullopt;
        }
        // What fstat says is a hint only (the file may shrink or grow meanwhile).
        bytes.reserve(static_cast<size_t>(std::min<uint64_t>(size, 16 * 1024 * 1024)));
    }
    char chunk[64 * 1024];
    for (;;) {
        // Never more than one byte past the limit.
        const uint64_t left = maxBytes - bytes.size();
        // With a limit of 10 and 10 bytes read, `left` is 0 and one byte is asked for: getting
        // none proves the end, getting one proves the excess. The large case comes first, so the
        // +1 cannot overflow.
        const size_t want = left >= sizeof chunk ? sizeof chunk : static_cast<size_t>(left) + 1;
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        // Only a non-blocking descriptor answers so. Both codes become EAGAIN for the caller.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (reason) *reason = kNothingToGiveReason;
            errno = EAGAIN;
            return std::nullopt;
        }
        if (n < 0) {
            if (reason) *reason = dataFileSystemReason(errno);
            return std::nullopt;
        }
        if (n == 0) return bytes;
        bytes.append(chunk, static_cast<size_t>(n));
        // A file that grows while it is read.
        if (bytes.size() > maxBytes) {
            if (reason) *reason = tooLargeReason(bytes.size(), maxBytes);
            errno = EFBIG;
            return std::nullopt;
        }
    }
}

// A missing file, or a missing folder on the way, gives none with an empty reason; any refusal
// gives none with a text. That is how the caller tells the two apart.
std::optional<std::string> DataFile::read(const std::string& path, uint64_t maxBytes, std::string* reason) {
    if (reason) reason->clear();
    std::string why;
    int error = 0;
    const int fd = openChecked(path, O_RDONLY, 0, &why, &error);
    if (fd < 0) {
        if (reason && error != ENOENT) *reason = std::move(why);
        return std::nullopt;
    }
    auto bytes = readAll(fd, maxBytes, reason);
    ::close(fd);
    return bytes;
}

// O_EXCL makes the creation fail on a name that exists, so the file is always a new one. Another
// name is tried only after EEXIST, 16 in all; any other error ends the loop at once.
int DataFile::createTemporaryIn(int folder, const std::string& name, std::string* temporaryName, mode_t mode,
                                std::string* reason) {
    // Starts as EEXIST only to let the first attempt in.
    int error = EEXIST;
    // A name taken by anything (a file, a link planted there) is passed over, never opened.
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        std::string candidate = name + ".tmp-";
        // Adds 12 hex digits; the 5 is the length of ".tmp-". They are the first six bytes of the
        // UUID, before its fixed version digit, so all of them are random.
        for (char c : uuidString())
            if (c != '-' && candidate.size() < name.size() + 5 + 12) candidate += c;
        int fd;
        do {
            fd = ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            if (temporaryName) *temporaryName = std::move(candidate);
            return fd;
        }
        error = errno;
    }
    if (reason) *reason = dataFileSystemReason(error);
    errno = error;
    return -1;
}

// A temporary in the file's own folder can then be renamed over it; the folder has to exist
// already.
int DataFile::createTemporaryBeside(const std::string& path, std::string* temporaryPath, mode_t mode,
                                    std::string* reason) {
    Refusal refusal;
    std::optional<Place> where = place(path, false, &refusal);
    if (!where) {
        if (reason) *reason = refusal.error == ENOENT ? refusal.reason : refusal.text();
        return -1;
    }
    std::string name;
    const int fd = createTemporaryIn(where->folder.get(), where->name, &name, mode, reason);
    // Keeps the caller's spelling of the path and adds only the new ending: "/data/a.json" becomes
    // "/data/a.json.tmp-" and the digits.
    if (fd >= 0 && temporaryPath) *temporaryPath = path + name.substr(where->name.size());
    return fd;
}

// Both folders are walked to before anything moves, and the refusal is that of the first one that
// fails. An existing file at `to` is replaced in one step, and a link at either name is moved or
// replaced itself, not followed. Between two file systems the call fails; nothing is copied.
bool DataFile::rename(const std::string& from, const std::string& to, std::string* reason) {
    Refusal refusal;
    std::optional<Place> source = place(from, false, &refusal);
    std::optional<Place> target = source ? place(to, false, &refusal) : std::nullopt;
    if (!target) {
        if (reason) *reason = refusal.error == ENOENT ? refusal.reason : refusal.text();
        errno = refusal.error;
        return false;
    }
    if (::renameat(source->folder.get(), source->name.c_str(), target->folder.get(), target->name.c_str()) ==
        0)
        return true;
    const int error = errno;
    if (reason) *reason = dataFileSystemReason(error);
    errno = error;
    return false;
}

// Removes a file, or a folder with all it holds, calling itself for each entry. A link is unlinked
// and what it points to stays. A name that does not exist gives false with ENOENT.
bool DataFile::removeAt(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0;
    const Descriptor inner = openSubfolder(folder, name);
    if (!inner) return false;
    // The list is complete before the first entry goes, so the folder is not read while it
    // changes.
    const std::optional<std::vector<std::string>> names = namesIn(inner.get());
    if (!names) return false;
    // An entry that cannot be removed does not stop the others. One that is already gone (ENOENT)
    // counts as removed.
    int failure = 0;
    for (const std::string& entryName : *names)
        if (!removeAt(inner.get(), entryName) && errno != ENOENT && !failure) failure = errno;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return false;
    if (failure) errno = failure;
    return failure == 0;
}

// Resolves links in the data root only. With a root "/home/data" that links to "/mnt/data",
// "/home/data/a/b" becomes "/mnt/data/a/b". The part below stays as it was given, so a link there
// is still visible to whoever opens the result. A path outside the root, or a root that cannot be
// resolved, gives the path unchanged.
std::string DataFile::pathForOpeningByName(const std::string& path) {
    const std::string root = dataRootText();
    const std::optional<std::string_view> below = partBelow(path, root);
    if (!below) return path;
    char resolved[PATH_MAX];
    if (!::realpath(root.c_str(), resolved)) return path;
    std::string out = resolved;
    if (out != "/") out += "/";
    out += *below;
    return out;
}

} // namespace core
