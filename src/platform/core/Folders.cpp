#include "core/Folders.h"

#include "core/FileSystem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>

namespace core {
namespace {

std::mutex gMutex;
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

std::string subfolder(const char* name) {
    std::string path = FileSystem::join(Folders::dataRoot(), name);
    FileSystem::createDirectories(path);
    return path;
}

} // namespace

std::string Folders::dataRoot() {
    std::lock_guard lock(gMutex);
    return gOverride.empty() ? defaultRoot() : gOverride;
}

void Folders::setDataRoot(std::string path) {
    std::lock_guard lock(gMutex);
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

} // namespace core
