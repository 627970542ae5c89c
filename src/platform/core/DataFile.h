#pragma once
#include "core/Descriptor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace core {

// What a file of the data folder must be beyond a regular one.
struct DataFileExpectation {
    // Written where it is (appended to, locked, its mode changed): a second name of the same
    // file (a hard link) would carry what is written to someone else's file.
    bool writtenInPlace = false;
    // Read whole: a larger file is refused, never read.
    std::optional<uint64_t> maxBytes = std::nullopt;
};

// The files the application itself keeps in its data folder (the lock, the secrets, the
// preferences, the analytics records, downloads...) are opened through these, never through a
// symbolic link and only onto a regular file: a link planted in the folder in place of one of
// them (rizare.lock pointing at a user's document) must not make the application write into
// what it points at, and a FIFO or a device there must not hold it or feed it without end.
// Below the data root no folder is followed through a link either: each folder under the root
// is opened on its own (openat with O_NOFOLLOW and O_DIRECTORY) and the file is opened, made,
// renamed or removed in that folder, so a folder swapped for a link while the application runs
// leads nowhere else. The root itself is opened as it is named, and may be a link. Paths
// elsewhere (a test's temporary folder, the demonstration's output) are used as they stand.
// A refusal comes with a reason a person can act on ("it is a symbolic link, which is not
// followed", "it is a directory").
struct DataFile {
    static constexpr char kSymbolicLinkReason[] = "it is a symbolic link, which is not followed";
    static constexpr char kHardLinkReason[] = "it has more than one hard link, which is not written through";
    // A file read without waiting that has nothing to give before its end, as a regular file
    // always has: a kernel interface that looks like one (/proc/kmsg), or something put in its
    // place.
    static constexpr char kNothingToGiveReason[] = "it has nothing to give now (it is no ordinary file)";

    // Whether `path` names something below the data root (by its text).
    static bool isBelowDataRoot(const std::string& path);

    // Where a folder could not be opened or made: the folder in the way (the root, or one below
    // it) and why ("it is a symbolic link, which is not followed", "Not a directory",
    // "Permission denied"); `error` is errno's value.
    struct Refusal {
        std::string folder;
        std::string reason;
        int error = 0;
        // As a message says it: "<folder>: <reason>".
        std::string text() const { return folder + ": " + reason; }
    };
    // The folder, open for *at calls (O_RDONLY | O_DIRECTORY | O_CLOEXEC). Below the data root
    // each folder under the root is opened without following a link and, with `create`, made
    // where it is missing (mode 0755); the root and paths elsewhere are opened as named (and
    // made with their parents with `create`). None, with *refusal and errno, otherwise.
    static Descriptor openFolder(const std::string& path, bool create, Refusal* refusal = nullptr);
    // The folder of `path` opened as openFolder() does, and the last part of `path`.
    struct Place {
        Descriptor folder;
        std::string name;
    };
    static std::optional<Place> place(const std::string& path, bool createFolders,
                                      Refusal* refusal = nullptr);
    // The folder `name` of the open folder `folder`, opened never through a link; none, with
    // errno, otherwise.
    static Descriptor openSubfolder(int folder, const std::string& name);
    // The names in the open folder `folder` (without "." and ".."), in the order the folder
    // gives them; none, with errno, when it cannot be read.
    static std::optional<std::vector<std::string>> namesIn(int folder);
    // Why the folder `path` (below the data root) cannot hold the application's files: the first
    // folder on the way that is a link or no folder. None when each one is a folder or is not
    // there yet.
    static std::optional<Refusal> folderProblem(const std::string& path);

    using Expectation = DataFileExpectation;
    // Why `path` cannot be one of the application's files (a link, a folder, a FIFO, a folder
    // on its way that is a link...), looked at without following a link; none when it is a
    // regular file that meets `expected`, or is not there.
    static std::optional<std::string> problem(const std::string& path, Expectation expected = {});

    // What is there instead of a regular file ("it is a directory").
    static std::string kindReason(mode_t mode);

    // open(2) of `path` with `flags` (an access mode, and O_CREAT, O_EXCL, O_APPEND, O_TRUNC
    // as wanted), O_NOFOLLOW and O_CLOEXEC added, in its folder opened as place() does; the
    // descriptor is checked with fstat to be a regular file (and, when opened for writing, one
    // with no other hard link) before anything (O_TRUNC included) touches it, and is left
    // blocking. -1 otherwise, with the reason in *reason (the system's: "No such file or
    // directory" for a file that is not there without O_CREAT) and errno set (ENOENT for that
    // one).
    static int open(const std::string& path, int flags, mode_t mode = 0600, std::string* reason = nullptr);

    // The whole file, when it holds at most `maxBytes` bytes. None when it is not there
    // (*reason left empty) or cannot be used or read, or is larger (*reason says why: "it is
    // too large (68719476736 bytes, at most 1048576)").
    static std::optional<std::string> read(const std::string& path, uint64_t maxBytes,
                                           std::string* reason = nullptr);
    // What is left to read from an open descriptor, at most `maxBytes` bytes of it; none on a
    // read error or a larger file (*reason says why). A descriptor opened without waiting that
    // has nothing to give before its end is refused then (kNothingToGiveReason, errno EAGAIN),
    // whatever it gave before.
    static std::optional<std::string> readAll(int fd, uint64_t maxBytes, std::string* reason = nullptr);
    // The reason a file of `size` bytes is refused for the limit.
    static std::string tooLargeReason(uint64_t size, uint64_t maxBytes);

    // Creates a new file beside `path` (its name followed by ".tmp-" and a random part) with
    // O_EXCL and O_NOFOLLOW, for writing and then renaming over `path`. -1 on failure, with
    // the reason; *temporaryPath receives the name.
    static int createTemporaryBeside(const std::string& path, std::string* temporaryPath, mode_t mode = 0600,
                                     std::string* reason = nullptr);
    // The same in an open folder; *temporaryName receives the name in it.
    static int createTemporaryIn(int folder, const std::string& name, std::string* temporaryName, mode_t mode,
                                 std::string* reason = nullptr);

    // Renames `from` to `to`, each in its folder opened as place() does; the last part of
    // either is not followed. False, with the reason, on failure.
    static bool rename(const std::string& from, const std::string& to, std::string* reason = nullptr);
    // Removes the name `name` of the open folder: a file or a link itself, or a folder with all
    // it holds, each folder opened without following a link. False when nothing was there or
    // something could not be removed (errno says why).
    static bool removeAt(int folder, const std::string& name);

    // `path` as a library that opens files by their name takes it: below the data root, the
    // root resolved to the folder it names (it may be a link), followed by the rest as it is,
    // so that the library can refuse every link on the rest of the way. Elsewhere `path`.
    static std::string pathForOpeningByName(const std::string& path);
};

} // namespace core
