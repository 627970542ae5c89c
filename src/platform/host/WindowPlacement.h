#pragma once
#include "ui/Geometry.h"

#include <optional>
#include <string>

namespace host {

// An area of the display, in pixels.
struct DisplayArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A window size in pixels, as the user may ask for one (--window-size).
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Where the window goes and at how many pixels per point it shows the screen.
struct WindowPlacement {
    double scale = 1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The scale asked for did not fit the usable area: what the log says about it (empty when
    // the window is as asked).
    std::string note;
};

// The window for a screen of `points` (as the interface shows it now; it may turn it) on a
// display whose usable area (without panels and docks) is `usable`:
// - a size the user asked for is kept: the screen is shown at the largest scale that fits it
//   (turned to the asked size's shape), whatever the display's size;
// - else the scale asked for, when the screen fits the usable area at it in either orientation;
// - else the largest scale (in hundredths) at which it fits, told in `note`.
// The window is centred in the usable area, never placed before its top left corner.
WindowPlacement placeWindow(ui::Size points, double scale, DisplayArea usable,
                            std::optional<PixelSize> asked = std::nullopt);

// Pixels of a length of points at a scale, as the window's frames have them.
int pixelsForPoints(double points, double scale);

// "640x960" as a size; none for anything else (a side of 0, more than 16384 or missing).
std::optional<PixelSize> parsePixelSize(const std::string& text);

} // namespace host
