#include "core/Folders.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace core {
namespace {

std::mutex gFoldersMutex;
std::string gOverride;
std::atomic<uint64_t> gGeneration{1};

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeFolder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string defaultRoot() {
    std::string fromEnv = env("RIZARE_DATA_DIR");
    if (!fromEnv.empty()) return fromEnv;
    std::string xdg = env("XDG_DATA_HOME");
    // The XDG rules ignore relative paths.
    if (xdg.empty() || xdg.front() != '/') xdg = FileSystem::join(homeFolder(), ".local/share");
    return FileSystem::join(xdg, "rizare");
}

constexpr const char* kSubfolders[] = {"Documents", "Library/Application Support", "Library/Caches",
                                       "Library/Preferences", "tmp"};

std::string systemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// mkdir -p with the reason of the first step that failed.
std::optional<Folders::Problem> makeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        // create_directories reports the whole path; name the part that is in the way, a
        // file where a folder should be.
        for (std::filesystem::path up = path; !up.empty() && up != up.root_path(); up = up.parent_path()) {
            std::error_code e;
            if (!std::filesystem::exists(up, e)) continue;
            if (!std::filesystem::is_directory(up, e))
                return Folders::Problem{up.string(), systemReason(ENOTDIR)};
            break;
        }
        return Folders::Problem{path, ec.message()};
    }
    if (!std::filesystem::is_directory(path, ec)) return Folders::Problem{path, systemReason(ENOTDIR)};
    return std::nullopt;
}

// Writes and syncs a small file in the open folder, as a store's first write would, then
// removes it.
std::optional<Folders::Problem> probeWriting(int folderFd, const std::string& folder) {
    static constexpr char kProbe[] = ".rizare-write-check";
    // Made new, never opened through whatever has the name already (a probe an earlier run
    // left when it died, or a link to someone's file): that name is removed first.
    constexpr int kFlags = O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC;
    int fd = ::openat(folderFd, kProbe, kFlags, 0600);
    if (fd < 0 && errno == EEXIST && ::unlinkat(folderFd, kProbe, 0) == 0)
        fd = ::openat(folderFd, kProbe, kFlags, 0600);
    if (fd < 0) return Folders::Problem{folder, systemReason(errno)};
    const std::string bytes(4096, '\0');
    int failure = 0;
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        failure = errno ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    ::unlinkat(folderFd, kProbe, 0);
    if (failure) return Folders::Problem{folder, systemReason(failure)};
    return std::nullopt;
}

std::string subfolder(const char* name) {
    std::string path = FileSystem::join(Folders::dataRoot(), name);
    FileSystem::createDirectories(path);
    return path;
}

} // namespace

std::string Folders::dataRoot() {
    std::lock_guard lock(gFoldersMutex);
    return gOverride.empty() ? defaultRoot() : gOverride;
}

void Folders::setDataRoot(std::string path) {
    std::lock_guard lock(gFoldersMutex);
    gOverride = std::move(path);
    ++gGeneration;
}

void Folders::configureFromArguments(int argc, const char* const* argv) {
    static constexpr std::string_view kOption = "--data-dir";
    for (int i = 1; i < argc && argv[i]; ++i) {
        std::string_view arg = argv[i];
        if (arg == kOption && i + 1 < argc && argv[i + 1]) {
            setDataRoot(argv[++i]);
        } else if (arg.size() > kOption.size() && arg.substr(0, kOption.size()) == kOption &&
                   arg[kOption.size()] == '=') {
            setDataRoot(std::string(arg.substr(kOption.size() + 1)));
        }
    }
}

uint64_t Folders::generation() {
    return gGeneration.load();
}

std::string Folders::documentsDirectory() {
    return subfolder("Documents");
}
std::string Folders::applicationSupportDirectory() {
    return subfolder("Library/Application Support");
}
std::string Folders::cachesDirectory() {
    return subfolder("Library/Caches");
}
std::string Folders::temporaryDirectory() {
    return subfolder("tmp");
}
std::string Folders::preferencesDirectory() {
    return subfolder("Library/Preferences");
}

std::optional<Folders::Problem> Folders::checkDataRoot() {
    const std::string root = dataRoot();
    if (auto problem = makeFolder(root)) return problem;
    for (const char* name : kSubfolders) {
        // Each folder on the way a folder of its own, never a link to one elsewhere.
        const std::string folder = FileSystem::join(root, name);
        DataFile::Refusal refusal;
        const Descriptor opened = DataFile::openFolder(folder, true, &refusal);
        if (!opened) return Problem{refusal.folder, refusal.reason};
        if (auto problem = probeWriting(opened.get(), folder)) return problem;
    }
    return std::nullopt;
}

} // namespace core
