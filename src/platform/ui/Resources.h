#pragma once
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Where the toolkit finds package resources (images, layouts): a list of folders searched in
// order. By default the folder named by RIZARE_RESOURCES_DIR (else "resources" in the working
// folder), then the generated package named by RIZARE_PACKAGE_DIR when set. The application
// points it at its package folders at start-up.
struct Resources {
    static void setSearchPaths(std::vector<std::string> folders);
    static std::vector<std::string> searchPaths();
    // The first search path (tests swap it).
    static void setRoot(const std::string& folder);
    static std::string root();
    // The first file below a search path (any depth) with this file name; a name with a
    // folder part is taken relative to each search path. None when absent.
    static std::optional<std::string> findFile(const std::string& fileName);
    // <path>/<subfolder>/<name>.<type> in the first search path that has it.
    static std::optional<std::string> path(const std::string& subfolder, const std::string& name,
                                           const std::string& type);
};

} // namespace ui
