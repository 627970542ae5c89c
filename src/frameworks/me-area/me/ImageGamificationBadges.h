#pragma once
#include "ui/Geometry.h"

#include <memory>

namespace ui {
class Image;
}

// The image operations of the badge views: resizing at the screen's scale and cutting a
// picture to the badge outline.
struct ImageGamificationBadges {
    // resizeImageToSize with the image's size times the factor.
    static std::shared_ptr<ui::Image> resizeImageByFactor(const ui::Image& image, double factor);
    // The image redrawn into a bitmap of that size at the screen's scale, then taken at scale 1:
    // its size in points is the requested size times the screen's scale.
    static std::shared_ptr<ui::Image> resizeImageToSize(const ui::Image& image, ui::Size size);
    // The image drawn into a bitmap of that size at the screen's scale (size in points kept).
    static std::shared_ptr<ui::Image> quickResizeImageToSize(const ui::Image& image, ui::Size size);
    static std::shared_ptr<ui::Image> quickResizeImageByFactor(const ui::Image& image, double factor);
    // The image where the mask is dark; cut away where it is light. At scale 1.
    static std::shared_ptr<ui::Image> maskImageWithImage(const ui::Image& image, const ui::Image& mask);
    // The image clipped to the ellipse of its rectangle, at its own scale.
    static std::shared_ptr<ui::Image> maskWithEllipse(const ui::Image& image);
};
