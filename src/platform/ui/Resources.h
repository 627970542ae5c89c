#pragma once
#include <optional>
#include <string>

namespace ui {

// Where the toolkit finds package resources (images, layouts). Defaults to the folder named
// by RIZARE_RESOURCES_DIR, else "resources" in the working folder. The application points it
// at its package folder at start-up.
struct Resources {
    static void setRoot(const std::string& folder);
    static std::string root();
    // The first file below the root (any depth) with this file name; none when absent.
    static std::optional<std::string> findFile(const std::string& fileName);
    // <root>/<subfolder>/<name>.<type> when it exists.
    static std::optional<std::string> path(const std::string& subfolder, const std::string& name,
                                           const std::string& type);
};

} // namespace ui
