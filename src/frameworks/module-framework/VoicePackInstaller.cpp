#include "VoicePackInstaller.h"

#include "core/Crypto.h"
#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using Failure = ZipExtractor::Result::Failure;

ZipExtractor::Result notWritten(int error) {
    return ZipExtractor::Result{Failure::NotWritten,
                                std::error_code(error, std::generic_category()).message()};
}

// A copy of the regular file `name` of `from` as a new file of `to`.
int copyFile(int from, int to, const std::string& name, mode_t mode) {
    const core::Descriptor source(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source) return errno;
    const core::Descriptor target(
        ::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!target) return errno;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(source.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(target.get(), chunk + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : ENOSPC;
            done += w;
        }
    }
}

// Takes the voice's files over from the open folder `from` into `to`: regular files as second
// links to the same data (nothing is copied; unpacking replaces a file with a new one and never
// writes into it), copied where the file system has no links; folders made anew. Links and
// other kinds of files are not the voice's and stay behind, as does `skipped` (the archive).
// Every folder is opened without following a link. 0, or errno's value.
int takeOver(int from, int to, const std::string& skipped) {
    auto names = core::DataFile::namesIn(from);
    if (!names) return errno;
    for (const std::string& name : *names) {
        if (name == skipped) continue;
        struct stat info {};
        if (::fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (S_ISDIR(info.st_mode)) {
            if (::mkdirat(to, name.c_str(), 0777) != 0) return errno;
            const core::Descriptor inner = core::DataFile::openSubfolder(from, name);
            if (!inner) return errno;
            const core::Descriptor made = core::DataFile::openSubfolder(to, name);
            if (!made) return errno;
            if (int error = takeOver(inner.get(), made.get(), {})) return error;
        } else if (S_ISREG(info.st_mode)) {
            if (::linkat(from, name.c_str(), to, name.c_str(), 0) != 0)
                if (int error = copyFile(from, to, name, info.st_mode)) return error;
        }
    }
    return 0;
}

// A new folder of the application's own in `parent`, named after `voice` and hidden: its name,
// or none (errno set).
std::optional<std::string> makeStagingFolder(int parent, const std::string& voice) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        std::string name = "." + voice + ".new-" + core::uuidString().substr(0, 8);
        if (::mkdirat(parent, name.c_str(), 0700) == 0) return name;
        error = errno;
    }
    errno = error;
    return std::nullopt;
}

// `staged` takes the place of `voice` in the open folder; afterwards `staged` names what was
// there. False, with errno, when neither could be moved (nothing changed then).
bool exchangeFolders(int parent, const std::string& staged, const std::string& voice) {
    if (::renameat2(parent, staged.c_str(), parent, voice.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) return false;
    // A file system without an exchange (or no voice folder yet): two renames, the old folder
    // set aside under a name of its own first and put back should the second one fail.
    const std::string aside = staged + ".old";
    const bool hadFolder = ::renameat(parent, voice.c_str(), parent, aside.c_str()) == 0;
    if (!hadFolder && errno != ENOENT) return false;
    if (::renameat(parent, staged.c_str(), parent, voice.c_str()) != 0) {
        const int error = errno;
        if (hadFolder) ::renameat(parent, aside.c_str(), parent, voice.c_str());
        errno = error;
        return false;
    }
    if (hadFolder) ::renameat(parent, aside.c_str(), parent, staged.c_str());
    return true;
}

} // namespace

ZipExtractor::Result VoicePackInstaller::install(const std::string& folder, const std::string& archiveName) {
    const std::filesystem::path target = std::filesystem::path(folder).lexically_normal();
    const std::string parentPath = target.parent_path().string();
    const std::string voice = target.filename().string();
    auto refused = [&folder](const std::string& reason) {
        core::logWarning("VoicePackInstaller", "the pack was not installed; %@ stays as it was: %@", folder,
                         reason);
        return ZipExtractor::Result{Failure::NotWritten, reason};
    };
    // The voices' folder, and each folder on its way below the data root, is a folder of its
    // own: a link there (to a folder of the user's) is neither written into nor emptied.
    core::DataFile::Refusal refusal;
    const core::Descriptor parent = core::DataFile::openFolder(parentPath, true, &refusal);
    if (!parent) return refused(refusal.text());
    const core::Descriptor old = core::DataFile::openSubfolder(parent.get(), voice);
    if (!old && errno != ENOENT) {
        struct stat info {};
        if (::fstatat(parent.get(), voice.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            return refused(target.string() + ": " + core::DataFile::kSymbolicLinkReason);
    }
    // A hidden name beside the voice's folder: the same file system, so the exchange is one
    // step, and no voice of that name.
    const std::optional<std::string> staged = makeStagingFolder(parent.get(), voice);
    if (!staged) return notWritten(errno);
    const core::Descriptor stagedFolder = core::DataFile::openSubfolder(parent.get(), *staged);

    ZipExtractor::Result result;
    // The new folder is open to others as the voice's was (it is made the owner's alone).
    mode_t access = 0755;
    if (!stagedFolder) {
        result = notWritten(errno);
    } else if (old) {
        struct stat info {};
        if (::fstat(old.get(), &info) == 0) access = info.st_mode & 07777;
        if (int error = takeOver(old.get(), stagedFolder.get(), archiveName)) result = notWritten(error);
    }
    if (result && ::fchmod(stagedFolder.get(), access) != 0) result = notWritten(errno);
    if (result)
        result = ZipExtractor::extractToFolder(core::FileSystem::join(folder, archiveName),
                                               core::FileSystem::join(parentPath, *staged));
    if (result && !exchangeFolders(parent.get(), *staged, voice)) result = notWritten(errno);
    if (!result)
        core::logWarning("VoicePackInstaller", "the pack was not installed; %@ stays as it was", folder);
    // After the exchange the old folder, else the half-made new one; a link is removed, never
    // followed.
    core::DataFile::removeAt(parent.get(), *staged);
    return result;
}
