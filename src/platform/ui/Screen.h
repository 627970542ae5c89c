#pragma once
#include "device/Device.h"
#include "ui/Geometry.h"

namespace ui {

// Masks of interface orientations (bit = 1 << orientation, the platform's numbering).
namespace OrientationMask {
inline constexpr unsigned Portrait = 1u << device::kOrientationPortrait;
inline constexpr unsigned PortraitUpsideDown = 1u << device::kOrientationPortraitUpsideDown;
inline constexpr unsigned LandscapeRight = 1u << device::kOrientationLandscapeRight;
inline constexpr unsigned LandscapeLeft = 1u << device::kOrientationLandscapeLeft;
inline constexpr unsigned Landscape = LandscapeLeft | LandscapeRight;
inline constexpr unsigned AllButUpsideDown = Portrait | Landscape;
inline constexpr unsigned All = AllButUpsideDown | PortraitUpsideDown;
} // namespace OrientationMask

inline bool isLandscape(int orientation) {
    return orientation == device::kOrientationLandscapeLeft ||
           orientation == device::kOrientationLandscapeRight;
}

// The screen the windows live on: the device's screen in points, turned to the interface
// orientation (landscape swaps width and height).
struct Screen {
    static Rect bounds();
    // The device's screen, portrait.
    static Size portraitSize();
    static double scale();
    static bool isTablet();
    // The orientation the interface is shown in (the main window's).
    static int interfaceOrientation();
    static void setInterfaceOrientation(int orientation);
};

} // namespace ui
