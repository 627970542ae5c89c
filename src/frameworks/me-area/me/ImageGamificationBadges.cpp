/*
 * Redraws images into off-screen bitmaps to resize them or cut them to a shape, leaving the source
 * untouched. The factor variants compute a size and hand it to the matching size variant; the two
 * resizing families differ in rounding and in the scale of the result. A target without area gives
 * null, so callers have to check.
 */
#include "frameworks/me-area/me/ImageGamificationBadges.h"

#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Screen.h"

#include <cmath>

std::shared_ptr<ui::Image> ImageGamificationBadges::resizeImageByFactor(const ui::Image& image,
                                                                        double factor) {
    ui::Size size = image.size();
    return resizeImageToSize(image, ui::Size{size.width * factor, size.height * factor});
}

std::shared_ptr<ui::Image> ImageGamificationBadges::resizeImageToSize(const ui::Image& image, ui::Size size) {
    // Rounds to whole points: 10.4 x 20.6 becomes 10 x 21, while a side under 0.5 becomes 0 and
    // ends in null.
    ui::Rect integral{{0, 0}, {std::round(size.width), std::round(size.height)}};
    if (integral.width() <= 0 || integral.height() <= 0) return nullptr;
    ui::ImageContext context(integral.size, false, ui::Screen::scale());
    context.context().drawImage(image, integral);
    // On a screen of scale 2, a 10 x 21 request fills 20 x 42 pixels, and at scale 1 the image
    // then measures 20 x 42 points.
    return context.image()->withScale(1.0);
}

std::shared_ptr<ui::Image> ImageGamificationBadges::quickResizeImageToSize(const ui::Image& image,
                                                                           ui::Size size) {
    if (size.width <= 0 || size.height <= 0) return nullptr;
    // The size is used unrounded here, and the result keeps the screen's scale.
    ui::ImageContext context(size, false, ui::Screen::scale());
    context.context().drawImage(image, ui::Rect{{0, 0}, size}, 1.0);
    return context.image();
}

std::shared_ptr<ui::Image> ImageGamificationBadges::quickResizeImageByFactor(const ui::Image& image,
                                                                             double factor) {
    ui::Size size = image.size();
    return quickResizeImageToSize(image, ui::Size{size.width * factor, size.height * factor});
}

std::shared_ptr<ui::Image> ImageGamificationBadges::maskImageWithImage(const ui::Image& image,
                                                                       const ui::Image& mask) {
    auto masked = image.maskedWith(mask);
    return masked ? masked->withScale(1.0) : nullptr;
}

std::shared_ptr<ui::Image> ImageGamificationBadges::maskWithEllipse(const ui::Image& image) {
    ui::Size size = image.size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    ui::ImageContext context(size, false, image.scale());
    ui::GraphicsContext& g = context.context();
    g.beginPath();
    g.addEllipse(ui::Rect{{0, 0}, size});
    // The clip affects only later drawing, so it must be set before the image is drawn; the
    // corners outside the ellipse stay transparent because the bitmap is not opaque.
    g.clip();
    g.drawImage(image, ui::Point{0, 0});
    return context.image();
}
