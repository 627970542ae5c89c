#pragma once
#include <optional>
#include <string>

struct ZVStyleSheetTools {
    // The file a style-file name stands for: the name itself when a file exists there, else the
    // package's "<name>.yaml" (at the package's top or in its "styles" folder); none otherwise.
    static std::optional<std::string> getFullFilePath(const std::string& name);
};
