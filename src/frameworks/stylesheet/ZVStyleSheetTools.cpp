#include "frameworks/stylesheet/ZVStyleSheetTools.h"

#include "core/Bundle.h"

#include <filesystem>

namespace {
// The package keeps its style files together in one folder beside the layouts.
constexpr char kStylesFolder[] = "styles";
} // namespace

std::optional<std::string> ZVStyleSheetTools::getFullFilePath(const std::string& name) {
    if (name.empty()) return std::nullopt;
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec)) return name;
    auto bundle = core::Bundle::main();
    if (auto path = bundle->pathForResource(name, "yaml")) return path;
    if (auto path = bundle->pathForResource(name, "yaml", kStylesFolder)) return path;
    return std::nullopt;
}
