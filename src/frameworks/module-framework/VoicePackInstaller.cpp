#include "VoicePackInstaller.h"

#include "core/FileSystem.h"
#include "core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Failure = ZipExtractor::Result::Failure;

ZipExtractor::Result notWritten(int error) {
    return ZipExtractor::Result{Failure::NotWritten,
                                std::error_code(error, std::generic_category()).message()};
}

// Takes the voice's files over into `to`: regular files as second links to the same data
// (nothing is copied; unpacking replaces a file with a new one and never writes into it),
// copied where the file system has no links; folders made anew. Links and other kinds of
// files are not the voice's and stay behind, as does the archive.
std::error_code takeOver(const fs::path& from, const fs::path& to, const std::string& archiveName) {
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(from);
        if (it.depth() == 0 && relative == archiveName) continue;
        const fs::file_type type = it->symlink_status(ec).type();
        if (ec) break;
        if (type == fs::file_type::directory) {
            fs::create_directory(to / relative, ec);
        } else if (type == fs::file_type::regular) {
            fs::create_hard_link(it->path(), to / relative, ec);
            if (ec) {
                ec.clear();
                fs::copy_file(it->path(), to / relative, ec);
            }
        }
        if (ec) break;
    }
    return ec;
}

// `staged` takes the place of `folder`; afterwards `staged` names what was there. False, with
// errno, when neither could be moved (nothing changed then).
bool exchangeFolders(const std::string& staged, const std::string& folder) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) return false;
    // A file system without an exchange (or no voice folder yet): two renames, the old folder
    // set aside under a name of its own first and put back should the second one fail.
    std::string aside = staged + ".old";
    const bool hadFolder = ::rename(folder.c_str(), aside.c_str()) == 0;
    if (!hadFolder && errno != ENOENT) return false;
    if (::rename(staged.c_str(), folder.c_str()) != 0) {
        const int error = errno;
        if (hadFolder) ::rename(aside.c_str(), folder.c_str());
        errno = error;
        return false;
    }
    if (hadFolder) ::rename(aside.c_str(), staged.c_str());
    return true;
}

} // namespace

ZipExtractor::Result VoicePackInstaller::install(const std::string& folder, const std::string& archiveName) {
    const fs::path target = fs::path(folder).lexically_normal();
    const fs::path parent = target.parent_path();
    std::error_code ec;
    fs::create_directories(parent, ec);
    // A hidden name beside the voice's folder: the same file system, so the exchange is one
    // step, and no voice of that name.
    std::string pattern = (parent / ("." + target.filename().string() + ".new-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return notWritten(errno);
    const std::string staged = pattern;

    ZipExtractor::Result result;
    // The new folder is open to others as the voice's was (mkdtemp makes it the owner's alone).
    fs::perms access = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec;
    if (fs::is_directory(target, ec)) {
        access = fs::status(target, ec).permissions();
        if (std::error_code copied = takeOver(target, staged, archiveName))
            result = notWritten(copied.value());
    }
    fs::permissions(staged, access, ec);
    if (result) result = ZipExtractor::extractToFolder(core::FileSystem::join(folder, archiveName), staged);
    if (result && !exchangeFolders(staged, target.string())) result = notWritten(errno);
    if (!result)
        core::logWarning("VoicePackInstaller", "the pack was not installed; %@ stays as it was", folder);
    // After the exchange the old folder, else the half-made new one.
    fs::remove_all(staged, ec);
    return result;
}
