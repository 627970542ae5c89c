#include "store/DamagedStore.h"

#include "core/DataFile.h"
#include "core/DateFormat.h"
#include "core/FileSystem.h"
#include "store/Error.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace store {

namespace {

constexpr const char* kJournals[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A kept name that neither the file nor its journals would overwrite.
std::string freeName(const std::filesystem::path& path, const std::string& day) {
    const std::string stem = (path.parent_path() / path.stem()).string() + ".damaged-" + day;
    const std::string extension = path.extension().string();
    for (int n = 1;; ++n) {
        std::string candidate = stem + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
        bool taken = exists(candidate);
        for (const char* journal : kJournals)
            taken = taken || exists(candidate + journal);
        if (!taken) return candidate;
    }
}

} // namespace

std::optional<std::string> setAsideDamagedStore(const std::string& path, core::Date when,
                                                core::Error* error) {
    const std::string day = core::DateFormatter::withPattern("yyyy-MM-dd", "en_US_POSIX").string(when);
    const std::string kept = freeName(path, day);
    // The file first: once it is gone, no journal can be applied to a new store by mistake.
    // In its folder, never through a link on the way.
    std::string reason;
    if (!core::DataFile::rename(path, kept, &reason)) {
        if (error)
            *error = makeError(ErrorCode::StoreUnavailable, "cannot move " + path + " aside: " + reason);
        return std::nullopt;
    }
    for (const char* journal : kJournals) {
        const std::string from = path + journal;
        // A journal left behind would be read as the new store's own.
        if (exists(from) && !core::DataFile::rename(from, kept + journal)) core::FileSystem::removeItem(from);
    }
    return kept;
}

} // namespace store
