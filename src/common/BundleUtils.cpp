/*
 * Finds things in the application's package: the first top-level object of a wanted class in a
 * layout resource, and an audio player for a sound file. Both operations keep no state and answer
 * null on failure; only the layout loader logs here, so a caller that wants a player has to notice
 * the null itself.
 */
#include "common/BundleUtils.h"

#include "core/Bundle.h"
#include "core/Log.h"
#include "device/AudioPlayer.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

std::shared_ptr<ui::Object>
BundleUtils::loadNibNamedOfTypeWithOwner(const std::string& name, const ui::ClassInfo& type,
                                         const std::shared_ptr<ui::Object>& owner) {
    ui::Layout::Result result = ui::Layout::load(name, owner);
    if (result) {
        for (const auto& object : result.topLevelObjects) {
            if (object && object->isKindOfClass(type)) return object;
        }
    } else {
        core::logWarning("", "%@", result.error);
    }
    // Reached after a failed load as well as after one without a match, so a failed load leaves
    // two lines: the warning with the cause, then this one.
    core::logError("", "failed to load %@ in %@", type.name(), name);
    return nullptr;
}

std::shared_ptr<device::AudioPlayer>
BundleUtils::audioPlayerForDelegate(const std::string& path,
                                    std::weak_ptr<device::AudioPlayerDelegate> delegate) {
    // "folder/name.ext" -> folder, name, extension.
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searched in the file part only, so a dot in a folder stays there: "a.b/beep" gives folder
    // "a.b", name "beep" and no extension.
    size_t dot = file.rfind('.');
    std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);

    auto resource = core::Bundle::main()->pathForResource(name, extension, folder);
    if (!resource) return nullptr;
    auto player = device::AudioPlayer::createWithContentsOfFile(*resource);
    if (!player) return nullptr;
    player->setDelegate(std::move(delegate));
    player->prepareToPlay();
    return player;
}
