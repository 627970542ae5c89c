/*
 * Finds resource files by name in an ordered list of folders, where earlier folders win. The list
 * and a file name index live in one shared State behind a mutex; the list defaults to the main
 * bundle's folders on first use unless setSearchPaths came before. findFile looks up bare names in
 * the index, which it builds on demand, while path checks the disk directly.
 */
#include "ui/Resources.h"

#include "core/Bundle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace ui {

namespace {
struct State {
    std::mutex mutex;
    bool configured = false;
    std::vector<std::string> paths;
    bool indexed = false;
    std::map<std::string, std::string> byFileName;
};

State& state() {
    static State s;
    return s;
}

// Call with the mutex held.
void configureDefaults(State& s) {
    // setSearchPaths sets this flag too, so an explicit list, even an empty one, does not get the
    // defaults added.
    if (s.configured) return;
    s.configured = true;
    // The application package: its sources, then what the build generated.
    auto bundle = core::Bundle::main();
    s.paths.push_back(bundle->resourcePath());
    if (!bundle->generatedResourcePath().empty()) s.paths.push_back(bundle->generatedResourcePath());
}

// Two dots in a row are refused anywhere, so "a..b.png" fails as well as "../b.png".
bool safeName(const std::string& name) {
    return !name.empty() && name.find("..") == std::string::npos;
}
} // namespace

void Resources::setSearchPaths(std::vector<std::string> folders) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.configured = true;
    s.paths = std::move(folders);
    // The index describes the old folders, so the next lookup of a bare name has to build it
    // again.
    s.indexed = false;
    s.byFileName.clear();
}

std::vector<std::string> Resources::searchPaths() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    configureDefaults(s);
    return s.paths;
}

// Replaces the first folder and keeps the rest. It takes no lock itself, because both calls do and
// a std::mutex must not be locked twice by one thread.
void Resources::setRoot(const std::string& folder) {
    auto paths = searchPaths();
    if (paths.empty())
        paths.push_back(folder);
    else
        paths[0] = folder;
    setSearchPaths(std::move(paths));
}

std::string Resources::root() {
    auto paths = searchPaths();
    return paths.empty() ? std::string() : paths.front();
}

std::optional<std::string> Resources::findFile(const std::string& fileName) {
    // A leading slash is refused because joining an absolute path to a folder would discard the
    // folder.
    if (!safeName(fileName) || fileName.front() == '/') return std::nullopt;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    configureDefaults(s);
    std::error_code ec;
    if (fileName.find('/') != std::string::npos) {
        for (auto& base : s.paths) {
            fs::path p = fs::path(base) / fileName;
            if (fs::is_regular_file(p, ec)) return p.string();
        }
        return std::nullopt;
    }
    if (!s.indexed) {
        // Built once per list of folders: files that appear later are not found by bare name until
        // setSearchPaths runs again.
        s.indexed = true;
        for (auto& base : s.paths) {
            // Sorted walk so that the first match does not depend on the file system's order.
            std::vector<fs::path> files;
            for (auto it = fs::recursive_directory_iterator(base, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (it->is_regular_file(ec)) files.push_back(it->path());
            }
            ec.clear();
            std::sort(files.begin(), files.end());
            // emplace keeps the existing entry, so for a/icon.png and b/icon.png in one folder the
            // first is returned.
            for (auto& f : files)
                s.byFileName.emplace(f.filename().string(), f.string());
        }
    }
    auto it = s.byFileName.find(fileName);
    if (it == s.byFileName.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Resources::path(const std::string& subfolder, const std::string& name,
                                           const std::string& type) {
    if (!safeName(name) || name.find('/') != std::string::npos) return std::nullopt;
    std::error_code ec;
    // searchPaths returns a copy, so the mutex is not held while the disk is checked.
    for (auto& base : searchPaths()) {
        fs::path p = fs::path(base) / subfolder / (type.empty() ? name : name + "." + type);
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

} // namespace ui
