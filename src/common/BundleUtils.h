#pragma once
#include <memory>
#include <string>

namespace ui {
class ClassInfo;
class Object;
} // namespace ui
namespace device {
class AudioPlayer;
class AudioPlayerDelegate;
} // namespace device

// Objects from layout resources and players for the package's sounds.
class BundleUtils {
public:
    // Loads the layout resource with the owner and answers its first top-level object that
    // is of the class or a subclass; none (with the log line "failed to load <class> in
    // <resource>") when there is none.
    static std::shared_ptr<ui::Object> loadNibNamedOfTypeWithOwner(const std::string& name,
                                                                   const ui::ClassInfo& type,
                                                                   const std::shared_ptr<ui::Object>& owner);
    template <class T>
    static std::shared_ptr<T> loadNibNamedOfTypeWithOwner(const std::string& name,
                                                          const std::shared_ptr<ui::Object>& owner) {
        return std::dynamic_pointer_cast<T>(loadNibNamedOfTypeWithOwner(name, T::staticClassInfo(), owner));
    }

    // A prepared player for a sound of the package, given as a path inside it ("completed.mp3",
    // "sounds/beep.mp3"); none when there is no such file or it cannot be opened.
    static std::shared_ptr<device::AudioPlayer>
    audioPlayerForDelegate(const std::string& path, std::weak_ptr<device::AudioPlayerDelegate> delegate);
};
