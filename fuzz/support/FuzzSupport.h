#pragma once
// Shared set-up of the fuzz targets: quiet logs and a scratch data root of their own.
#include "core/Folders.h"
#include "core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzsupport {

inline std::string_view text(const uint8_t* bytes, size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// A fresh folder under the system's temporary folder for this process, used as the data
// root (caches, documents) so that nothing a target does reaches the user's own data.
inline const std::string& scratch() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

// Call from LLVMFuzzerInitialize: parsers log every refused input, which would drown the
// fuzzer's own output.
inline void quietSetUp() {
    core::Log::setSink([](core::LogLevel, const std::string&) {});
    core::Folders::setDataRoot(scratch() + "/data");
}

} // namespace fuzzsupport
