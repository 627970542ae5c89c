/*
 * Works out where a voice's clips lie, in the application package or under the documents folder.
 */
#include "Voice.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Folders.h"

std::string Voice::path() const {
    if (_isBuiltIn) return core::FileSystem::join("vfb", _systemName);
    return core::FileSystem::join(downloadsFolder(), _systemName);
}

std::string Voice::downloadsFolder() {
    return core::FileSystem::join(core::Folders::documentsDirectory(), "vfb");
}

std::optional<std::string> Voice::soundFilePathForText(const std::string& text) const {
    auto bundle = core::Bundle::main();
    // Tested before the kind of voice, so a "beep" file in a pack folder is not used.
    if (text == "beep") return bundle ? bundle->pathForResource("beep", "mp3") : std::nullopt;
    if (_isBuiltIn) return bundle ? bundle->pathForResource(text, "mp3", path()) : std::nullopt;
    return path() + "/" + text + ".mp3";
}
