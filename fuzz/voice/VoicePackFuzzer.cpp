// Bytes as a downloaded voice pack (a zip archive), unpacked into a scratch folder. Whatever
// the archive says, nothing may land outside the target folder, and nothing inside it may
// be a link that leads out.
#include "frameworks/module-framework/ZipExtractor.h"
#include "support/FuzzSupport.h"

#include "core/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The names directly in `folder`.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::quietSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // scratch/pack/{voice.zip, out/voice}: a file outside the target would show as a new
    // name in pack/ or out/.
    const fs::path pack = fs::path(fuzzsupport::scratch()) / "pack";
    const fs::path out = pack / "out";
    const fs::path target = out / "voice";
    std::error_code ec;
    fs::remove_all(pack, ec);
    fs::create_directories(target);
    const fs::path archive = pack / "voice.zip";
    if (!core::FileSystem::writeAtomically(archive.string(), fuzzsupport::text(bytes, size))) std::abort();
    const auto scratchBefore = namesIn(fuzzsupport::scratch());

    (void)ZipExtractor::extractToFolder(archive.string(), target.string());

    if (namesIn(pack) != std::set<std::string>{"out", "voice.zip"}) std::abort();
    if (namesIn(out) != std::set<std::string>{"voice"}) std::abort();
    if (namesIn(fuzzsupport::scratch()) != scratchBefore) std::abort();
    for (auto it = fs::recursive_directory_iterator(target, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink()) std::abort();
    }
    fs::remove_all(pack, ec);
    return 0;
}
