/*
 * Describes the screen by asking the current device, and keeps the interface orientation in one
 * process-wide variable that starts as portrait.
 */
#include "ui/Screen.h"

namespace ui {

namespace {
int gOrientation = device::kOrientationPortrait;
}

Size Screen::portraitSize() {
    auto s = device::Device::current().screenSize();
    return {s.width, s.height};
}

Rect Screen::bounds() {
    Size s = portraitSize();
    // A 320 by 480 portrait screen gives {0, 0, 480, 320} in landscape.
    if (isLandscape(gOrientation)) return {0, 0, s.height, s.width};
    return {0, 0, s.width, s.height};
}

double Screen::scale() {
    return device::Device::current().scale();
}

bool Screen::isTablet() {
    return device::Device::current().userInterfaceIdiom() == device::UserInterfaceIdiom::Pad;
}

int Screen::interfaceOrientation() {
    return gOrientation;
}

void Screen::setInterfaceOrientation(int orientation) {
    gOrientation = orientation;
}

} // namespace ui
