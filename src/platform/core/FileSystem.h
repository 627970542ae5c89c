#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace core {

// Small file helpers over POSIX and std::filesystem. None of them throws; failures answer
// false or none. Below the data root they go through DataFile: no folder under the root and no
// file or link they look at, write, replace or remove is followed through a symbolic link, and
// a link there counts as the thing it is, not as what it points at.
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
    // The whole file; none when it is missing, a folder, cannot be read or holds more than
    // `maxBytes` (*reason, when given, says why it was not read: empty for a missing file).
    static std::optional<std::string> readFile(const std::string& path, uint64_t maxBytes = UINT64_MAX,
                                               std::string* reason = nullptr);
    // Permission bits (st_mode & 07777), none when the file is missing.
    static std::optional<mode_t> permissions(const std::string& path);
    // Joins with exactly one "/" between the parts.
    static std::string join(std::string_view a, std::string_view b);
};

} // namespace core
