/*
 * Answers questions about the current device by asking device::Device on each call, so no device
 * fact is cached. Only beep keeps state, a player shared by its calls.
 */
#include "frameworks/widgets/Utilities/DeviceUtils.h"

#include "core/Bundle.h"
#include "device/AudioPlayer.h"
#include "device/Device.h"

#include <memory>

bool DeviceUtils::isIPad() {
    return device::Device::current().userInterfaceIdiom() == device::UserInterfaceIdiom::Pad;
}

bool DeviceUtils::isIPhone5() {
    auto& d = device::Device::current();
    auto idiom = d.userInterfaceIdiom();
    bool phone =
        idiom == device::UserInterfaceIdiom::Phone || idiom == device::UserInterfaceIdiom::Unspecified;
    return phone && d.screenSize().height > 480;
}

bool DeviceUtils::isDoubleResolutionDevice() {
    return device::Device::current().scale() == 2.0;
}

void DeviceUtils::beep() {
    // The initialiser runs once: if the file or the player is missing then, the pointer stays null
    // and each later call returns silently.
    static std::shared_ptr<device::AudioPlayer> player = [] {
        std::shared_ptr<device::AudioPlayer> p;
        if (auto path = core::Bundle::main()->pathForResource("beep", "mp3"))
            p = device::AudioPlayer::createWithContentsOfFile(*path);
        if (p) p->prepareToPlay();
        return p;
    }();
    if (!player) return;
    player->stop();
    player->play();
}
