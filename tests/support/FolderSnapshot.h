#pragma once
// What a folder holds, to compare before and after: a test sees any file made, changed or
// removed below it, journals included, and any change of a mode or of where a link points.
#include "core/FileSystem.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace testsupport {

// Everything below `folder`, links not followed: each entry's kind and mode, and its bytes
// (short files as they are, longer ones, a store say, by their size and a digest) or where it
// points.
inline std::map<std::string, std::string> folderSnapshot(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        std::string what = std::to_string(info.st_mode) + " ";
        if (S_ISLNK(info.st_mode)) {
            what += fs::read_symlink(it->path()).string();
        } else if (S_ISREG(info.st_mode)) {
            const std::string bytes = core::FileSystem::readFile(it->path()).value_or("(unreadable)");
            what += bytes.size() <= 256 ? bytes
                                        : std::to_string(bytes.size()) + " bytes, digest " +
                                              std::to_string(std::hash<std::string>{}(bytes));
        }
        entries[it->path().lexically_relative(folder).string()] = what;
    }
    return entries;
}

} // namespace testsupport
