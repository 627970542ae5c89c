#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

namespace core {

// The files the application itself keeps in its data folder (the lock, the secrets, the
// preferences, the analytics records, downloads...) are opened through these, never through a
// symbolic link and only onto a regular file: a link planted in the folder in place of one of
// them (rizare.lock pointing at a user's document) must not make the application write into
// what it points at, and a FIFO or a device there must not hold it or feed it without end.
// A refusal comes with a reason a person can act on ("it is a symbolic link, which is not
// followed", "it is a directory").
struct DataFile {
    // Why `path` cannot be one of the application's files (a link, a folder, a FIFO...), looked
    // at without following a link; none when it is a regular file or is not there.
    static std::optional<std::string> problem(const std::string& path);

    // open(2) of `path` with `flags` (an access mode, and O_CREAT, O_EXCL, O_APPEND, O_TRUNC
    // as wanted), O_NOFOLLOW and O_CLOEXEC added; the descriptor is checked with fstat to be a
    // regular file before anything (O_TRUNC included) touches it, and is left blocking. -1
    // otherwise, with the reason in *reason (the system's: "No such file or directory" for a
    // file that is not there without O_CREAT) and errno set (ENOENT for that one).
    static int open(const std::string& path, int flags, mode_t mode = 0600, std::string* reason = nullptr);

    // The whole file. None when it is not there (*reason left empty) or cannot be used or read
    // (*reason says why).
    static std::optional<std::string> read(const std::string& path, std::string* reason = nullptr);
    // What is left to read from an open descriptor; none on a read error.
    static std::optional<std::string> readAll(int fd);

    // Creates a new file beside `path` (its name followed by ".tmp-" and a random part) with
    // O_EXCL and O_NOFOLLOW, for writing and then renaming over `path`. -1 on failure, with
    // the reason; *temporaryPath receives the name.
    static int createTemporaryBeside(const std::string& path, std::string* temporaryPath, mode_t mode = 0600,
                                     std::string* reason = nullptr);
};

} // namespace core
