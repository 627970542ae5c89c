#pragma once
#include <filesystem>

namespace testsupport {

// A folder for the pictures a test draws for a person to look at: `below` under the build
// tree (RIZARE_BINARY_DIR, which the test main sets; else the working folder), made when
// missing.
std::filesystem::path pictureFolder(const std::filesystem::path& below);

} // namespace testsupport
