#pragma once
#include "core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The application package: a folder of resources with an information file (Info.json)
// holding the bundle identifier, names and versions.
class Bundle {
public:
    // The application's own package: RIZARE_RESOURCES_DIR, else "resources" next to the
    // executable, else the source tree's resources/.
    static std::shared_ptr<const Bundle> main();
    // Points main() elsewhere (tests); empty goes back to the usual search.
    static void setMainBundlePath(std::string path);
    // A package at a folder; null when the folder does not exist.
    static std::shared_ptr<const Bundle> atPath(const std::string& path);

    // The environment variables that name the application package's folders elsewhere.
    static constexpr char kResourcesVariable[] = "RIZARE_RESOURCES_DIR";
    static constexpr char kPackageVariable[] = "RIZARE_PACKAGE_DIR";
    // A folder that one of them names and that cannot be used: the variable, the folder as it
    // names it, and the system's reason ("No such file or directory", "Not a directory",
    // "Permission denied").
    struct FolderProblem {
        std::string variable;
        std::string folder;
        std::string reason;
    };
    // The first such folder; none when each variable is unset or names a folder that can be
    // read. Without this, a package looked for in a folder that is not there is only missed
    // file by file.
    static std::optional<FolderProblem> checkNamedFolders();

    explicit Bundle(std::string path);

    const std::string& bundlePath() const { return _path; }
    const std::string& resourcePath() const { return _path; }
    // The folder of files the build generated (empty for other bundles).
    const std::string& generatedResourcePath() const { return _generatedPath; }

    // "<folder>/<subfolder>/<name>.<type>" when that file exists, looked up first among the
    // package's sources and then (main bundle) among the files the build generated. An empty type takes the
    // name as it stands. Names that would leave the package ("..", absolute) find nothing.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view subfolder = {}) const;

    const Dictionary& infoDictionary() const { return *_info; }
    // A value of the information file (null Value when absent).
    const Value& objectForInfoDictionaryKey(const std::string& key) const;
    // The text of an information value, none when absent or not a text.
    std::optional<std::string> infoString(const std::string& key) const;
    std::string bundleIdentifier() const;

private:
    std::string _path;
    std::string _generatedPath;
    std::shared_ptr<const Dictionary> _info;
};

} // namespace core
