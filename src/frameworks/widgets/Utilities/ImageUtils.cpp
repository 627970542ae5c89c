/*
 * Picks packaged images by screen height and interface orientation, and makes one-colour images.
 * Names lose a final ".png" first, because the suffixes are added at the end: "bg.png" becomes
 * "bg-568h".
 */
#include "frameworks/widgets/Utilities/ImageUtils.h"

#include "device/Device.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Image.h"

namespace {
std::string withoutPng(std::string name) {
    // The size test keeps the subtraction from wrapping round on names shorter than four
    // characters.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
    return name;
}
} // namespace

std::shared_ptr<ui::Image> ImageUtils::iphone5AwareImageNamed(const std::string& name) {
    std::string plain = withoutPng(name);
    if (DeviceUtils::isIPad()) return ui::Image::named(plain);
    if (device::Device::current().screenSize().height > 480)
        if (auto tall = ui::Image::named(plain + "-568h")) return tall;
    return ui::Image::named(plain);
}

std::shared_ptr<ui::Image> ImageUtils::rotationAwareImageNamed(const std::string& name) {
    std::string plain = withoutPng(name);
    int orientation = device::Device::current().interfaceOrientation();
    std::string wanted = plain;
    if (orientation != device::kOrientationPortrait && orientation != device::kOrientationPortraitUpsideDown)
        wanted += "_landscape";
    // For "bg" on its side on a phone taller than 480 points, the search goes "bg_landscape-568h",
    // "bg_landscape", then "bg" below, without trying "bg-568h".
    if (auto image = iphone5AwareImageNamed(wanted)) return image;
    return ui::Image::named(plain);
}

std::shared_ptr<ui::Image> ImageUtils::imageFromColor(const ui::Color& color) {
    return ui::Image::fromColor(color, {1, 1}, device::Device::current().scale());
}
