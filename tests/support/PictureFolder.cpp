/*
 * Resolves a folder under a base from the environment and creates it with missing parents,
 * throwing on failure.
 */
#include "support/PictureFolder.h"

#include <cstdlib>

namespace testsupport {

std::filesystem::path pictureFolder(const std::filesystem::path& below) {
    const char* bin = std::getenv("RIZARE_BINARY_DIR");
    std::filesystem::path dir = std::filesystem::path(bin ? bin : ".") / below;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace testsupport
