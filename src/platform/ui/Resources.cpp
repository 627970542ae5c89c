#include "ui/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace ui {

namespace {
struct State {
    std::mutex mutex;
    std::string root;
    bool indexed = false;
    std::map<std::string, std::string> byFileName;
};

State& state() {
    static State s;
    return s;
}

std::string defaultRoot() {
    if (const char* env = std::getenv("RIZARE_RESOURCES_DIR"); env && *env) return env;
    return "resources";
}
} // namespace

void Resources::setRoot(const std::string& folder) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.root = folder;
    s.indexed = false;
    s.byFileName.clear();
}

std::string Resources::root() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.root.empty()) s.root = defaultRoot();
    return s.root;
}

std::optional<std::string> Resources::findFile(const std::string& fileName) {
    if (fileName.empty() || fileName.find("..") != std::string::npos) return std::nullopt;
    std::string base = root();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // A name with a folder part is taken relative to the root.
    if (fileName.find('/') != std::string::npos) {
        fs::path p = fs::path(base) / fileName;
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
        return std::nullopt;
    }
    if (!s.indexed) {
        s.indexed = true;
        std::error_code ec;
        // Sorted walk so that the first match does not depend on the file system's order.
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(base, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (auto& f : files)
            s.byFileName.emplace(f.filename().string(), f.string());
    }
    auto it = s.byFileName.find(fileName);
    if (it == s.byFileName.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Resources::path(const std::string& subfolder, const std::string& name,
                                           const std::string& type) {
    if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
    fs::path p = fs::path(root()) / subfolder / (type.empty() ? name : name + "." + type);
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p.string();
    return std::nullopt;
}

} // namespace ui
