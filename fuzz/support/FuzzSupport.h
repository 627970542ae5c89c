#pragma once
// Shared set-up of the fuzz targets: quiet logs and a scratch data root of their own.
#include "core/Folders.h"
#include "core/Log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

inline std::string_view text(const uint8_t* bytes, size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// A fresh folder under the system's temporary folder for this process, used as the data
// root (caches, documents) so that nothing a target does reaches the user's own data. It is
// removed when the fuzzer ends its run (after a crash it stays, with what led there).
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

inline const std::string& scratch() {
    static const ScratchFolder folder;
    return folder.path();
}

// Call from LLVMFuzzerInitialize: parsers log every refused input, which would drown the
// fuzzer's own output.
inline void quietSetUp() {
    core::Log::setSink([](core::LogLevel, const std::string&) {});
    core::Folders::setDataRoot(scratch() + "/data");
}

} // namespace fuzzsupport
