#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace core {

// Small file helpers over POSIX and std::filesystem. None of them throws; failures answer
// false or none.
struct FileSystem {
    static bool exists(const std::string& path);
    static bool isDirectory(const std::string& path);
    // mkdir -p; true when the folder exists afterwards.
    static bool createDirectories(const std::string& path);
    // Copies a file or a folder tree; fails when `to` exists already.
    static bool copyItem(const std::string& from, const std::string& to);
    // Removes a file or a folder tree; false when nothing was there.
    static bool removeItem(const std::string& path);
    // Replaces the file in one step: writes a temporary file next to it with `mode`, flushes
    // it to disk and renames it over `path`, so a reader sees the old or the new file, never
    // a torn one. Creates missing parent folders. A symbolic link, a folder or anything else
    // but a regular file at `path` is left as it is and the write refused; the temporary file
    // is made new (O_EXCL, O_NOFOLLOW). On failure nothing is left behind, and *reason (when
    // given) holds the reason ("No space left on device", "it is a symbolic link, which is
    // not followed").
    static bool writeAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                                std::string* reason = nullptr);
    static std::optional<std::string> readFile(const std::string& path);
    // Permission bits (st_mode & 07777), none when the file is missing.
    static std::optional<mode_t> permissions(const std::string& path);
    // Joins with exactly one "/" between the parts.
    static std::string join(std::string_view a, std::string_view b);
};

} // namespace core
