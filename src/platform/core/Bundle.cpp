/*
 * Finds resource files by name in a main folder and, for the main bundle, in a second folder of
 * generated files, and reads the information dictionary from the main folder. main() chooses the
 * folders on first use and caches the bundle; setMainBundlePath drops that cache, so the next call
 * builds a new one. Folders named by environment variables are taken unchecked in that search, and
 * checkNamedFolders is the separate step that tells whether they are usable.
 */
#include "core/Bundle.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Log.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RIZARE_SOURCE_RESOURCES_DIR
#define RIZARE_SOURCE_RESOURCES_DIR ""
#endif
#ifndef RIZARE_BUILD_PACKAGE_DIR
#define RIZARE_BUILD_PACKAGE_DIR ""
#endif

namespace core {
namespace {

// Guards gOverridePath and gMain, which main() and setMainBundlePath share.
std::mutex gBundleMutex;
std::string gOverridePath;
std::shared_ptr<const Bundle> gMain;

std::string executableFolder() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink returns a length and writes no terminator, so the string is built from n; a failure
    // gives an empty folder.
    if (n <= 0) return {};
    std::string exe(buf, static_cast<size_t>(n));
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string findMainPath() {
    if (const char* env = std::getenv(Bundle::kResourcesVariable); env && *env) return env;
    std::string beside = FileSystem::join(executableFolder(), "resources");
    if (FileSystem::isDirectory(beside)) return beside;
    return RIZARE_SOURCE_RESOURCES_DIR;
}

// Files made by the build (rendered images, synthesised sounds) live apart from the sources:
// RIZARE_PACKAGE_DIR, else "package" next to the executable, else the build tree's package.
std::string findGeneratedPath() {
    if (const char* env = std::getenv(Bundle::kPackageVariable); env && *env) return env;
    std::string beside = FileSystem::join(executableFolder(), "package");
    if (FileSystem::isDirectory(beside)) return beside;
    return RIZARE_BUILD_PACKAGE_DIR;
}

// True for a relative path whose parts never step out of the package.
bool staysInside(std::string_view part) {
    if (!part.empty() && part.front() == '/') return false;
    size_t start = 0;
    while (start <= part.size()) {
        size_t end = part.find('/', start);
        if (end == std::string_view::npos) end = part.size();
        // Whole parts are compared: "a/../b" is refused, while "a..b" passes.
        if (part.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::shared_ptr<const Bundle> Bundle::main() {
    std::lock_guard lock(gBundleMutex);
    if (!gMain) {
        auto bundle = std::make_shared<Bundle>(gOverridePath.empty() ? findMainPath() : gOverridePath);
        // An override stands alone: no generated folder is searched beside it.
        if (gOverridePath.empty()) bundle->_generatedPath = findGeneratedPath();
        gMain = bundle;
    }
    return gMain;
}

void Bundle::setMainBundlePath(std::string path) {
    std::lock_guard lock(gBundleMutex);
    gOverridePath = std::move(path);
    // Callers that hold the former bundle keep it alive and unchanged.
    gMain.reset();
}

std::optional<Bundle::FolderProblem> Bundle::checkNamedFolders() {
    for (const char* variable : {kResourcesVariable, kPackageVariable}) {
        const char* folder = std::getenv(variable);
        // An empty value names nothing: the usual search goes on.
        if (!folder || !*folder) continue;
        struct stat info {};
        int error = 0;
        // The tests go from existence to kind to permission, and errno is read right after the
        // call that set it. A plain file gets ENOTDIR by hand, because stat succeeds on it.
        if (::stat(folder, &info) != 0)
            error = errno;
        else if (!S_ISDIR(info.st_mode))
            error = ENOTDIR;
        else if (::access(folder, R_OK | X_OK) != 0)
            error = errno;
        // Only the first problem is reported, resources before package.
        if (error != 0) return FolderProblem{variable, folder, std::strerror(error)};
    }
    return std::nullopt;
}

std::shared_ptr<const Bundle> Bundle::atPath(const std::string& path) {
    if (!FileSystem::isDirectory(path)) return nullptr;
    // No generated folder is set, so this bundle looks in path alone.
    return std::make_shared<const Bundle>(path);
}

Bundle::Bundle(std::string path)
    : _path(std::move(path)) {
    auto info = std::make_shared<Dictionary>();
    std::string infoPath = FileSystem::join(_path, "Info.json");
    // A missing file leaves the dictionary empty without a word; one that does not parse to a
    // dictionary is logged, and the bundle is still made.
    if (auto text = FileSystem::readFile(infoPath)) {
        auto parsed = Json::parse(*text);
        if (parsed && parsed->asDictionary()) {
            *info = *parsed->asDictionary();
        } else {
            Log::write(LogLevel::Warning, "Bundle", "unreadable information file " + infoPath);
        }
    }
    _info = std::move(info);
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subfolder) const {
    if (name.empty() || _path.empty()) return std::nullopt;
    std::string file(name);
    if (!type.empty()) {
        // Both "png" and ".png" turn "icon" into "icon.png".
        if (type.front() == '.') type.remove_prefix(1);
        file += '.';
        file += type;
    }
    // Checked after name and type are joined, since the name "." with the type "." becomes "..".
    if (!staysInside(file) || !staysInside(subfolder)) return std::nullopt;
    // The main folder comes first, so a file there hides a generated one of the same name.
    for (const std::string* root : {&_path, &_generatedPath}) {
        if (root->empty()) continue;
        std::string path = subfolder.empty() ? FileSystem::join(*root, file)
                                             : FileSystem::join(FileSystem::join(*root, subfolder), file);
        if (FileSystem::exists(path)) return path;
    }
    return std::nullopt;
}

const Value& Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    // Static, so the reference returned for a missing key stays valid; one to a found value must
    // not outlive the bundle's dictionary.
    static const Value kNull;
    auto it = _info->find(key);
    return it == _info->end() ? kNull : it->second;
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    // A value of another type counts as missing.
    if (const std::string* s = objectForInfoDictionaryKey(key).asString()) return *s;
    return std::nullopt;
}

std::string Bundle::bundleIdentifier() const {
    return infoString("CFBundleIdentifier").value_or("");
}

} // namespace core
