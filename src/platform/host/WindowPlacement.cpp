#include "host/WindowPlacement.h"

#include "core/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace host {

namespace {

constexpr int kLargestSide = 16384;

// The largest scale at which a screen of `points` fits `width` x `height` pixels whichever way
// round it is shown.
double fittingScale(ui::Size points, double width, double height) {
    const double longer = std::max(points.width, points.height);
    const double shorter = std::min(points.width, points.height);
    if (longer <= 0 || shorter <= 0) return 1;
    return std::min({width / shorter, height / shorter, width / longer, height / longer});
}

// As the renderer sizes its pictures, so that a frame fills the window pixel for pixel.
int pixels(double points, double scale) {
    return std::max(1, static_cast<int>(std::ceil(points * scale)));
}

} // namespace

int pixelsForPoints(double points, double scale) {
    return pixels(points, scale);
}

WindowPlacement placeWindow(ui::Size points, double scale, DisplayArea usable,
                            std::optional<PixelSize> asked) {
    WindowPlacement placement;
    placement.scale = scale > 0 ? scale : 1;
    if (asked) {
        // Turned to the asked shape: a landscape size asked for a portrait screen means its
        // landscape face.
        const double longer = std::max(points.width, points.height);
        const double shorter = std::min(points.width, points.height);
        if (longer > 0 && shorter > 0)
            placement.scale = std::min(std::max(asked->width, asked->height) / longer,
                                       std::min(asked->width, asked->height) / shorter);
    } else if (usable.width > 0 && usable.height > 0) {
        const double fits = fittingScale(points, usable.width, usable.height);
        if (placement.scale > fits) {
            // Hundredths, rounded down: a scale that reads well and still fits.
            const double shrunk = std::max(0.01, std::floor(fits * 100) / 100);
            placement.note = core::format(
                "the screen of %.0fx%.0f points at scale %g (%dx%d pixels) does not fit the usable "
                "%dx%d of the display: the window shows it at scale %.2f",
                points.width, points.height, placement.scale, pixels(points.width, placement.scale),
                pixels(points.height, placement.scale), usable.width, usable.height, shrunk);
            placement.scale = shrunk;
        }
    }
    placement.width = pixels(points.width, placement.scale);
    placement.height = pixels(points.height, placement.scale);
    placement.x = usable.x + std::max(0, (usable.width - placement.width) / 2);
    placement.y = usable.y + std::max(0, (usable.height - placement.height) / 2);
    return placement;
}

std::optional<PixelSize> parsePixelSize(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    PixelSize size;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [wEnd, wError] = std::from_chars(begin, begin + x, size.width);
    auto [hEnd, hError] = std::from_chars(begin + x + 1, end, size.height);
    if (wError != std::errc() || hError != std::errc() || wEnd != begin + x || hEnd != end)
        return std::nullopt;
    if (size.width <= 0 || size.height <= 0 || size.width > kLargestSide || size.height > kLargestSide)
        return std::nullopt;
    return size;
}

} // namespace host
