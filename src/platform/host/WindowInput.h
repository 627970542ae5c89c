#pragma once
#include "ui/Geometry.h"

#include <memory>

namespace ui {
class Window;
}

namespace host {

// What the window does with input a phone does not have.

// The topmost shown window whose content is under the screen point, if any.
std::shared_ptr<ui::Window> windowAt(ui::Point p);

// The mouse wheel: scrolls the innermost scroll view under the screen point that can still
// move that way, by `delta` points (positive: towards the end of the content), as far as its
// content goes. True when a scroll view moved.
bool scrollWheel(ui::Point at, ui::Point delta);

// A key: one synthetic sit-up, played to the motion feeds from now on, in the landscape the
// phone is held in. False (nothing played) while no feed runs, that is outside a workout.
bool playOneSitUp();

} // namespace host
