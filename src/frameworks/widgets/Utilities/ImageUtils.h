#pragma once
#include "ui/Color.h"

#include <memory>
#include <string>

namespace ui {
class Image;
}

// Package images by device, and one-colour images.
struct ImageUtils {
    // The tall phone's "<name>-568h" variant when there is one, else the image of the name
    // (a final ".png" is dropped); tablets never take the variant.
    static std::shared_ptr<ui::Image> iphone5AwareImageNamed(const std::string& name);
    // "<name>_landscape" unless the interface is upright, through iphone5AwareImageNamed;
    // the plain name when that finds nothing.
    static std::shared_ptr<ui::Image> rotationAwareImageNamed(const std::string& name);
    // A 1 x 1 point image of the colour at the screen's scale, not opaque.
    static std::shared_ptr<ui::Image> imageFromColor(const ui::Color& color);
};
