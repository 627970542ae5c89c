#pragma once
#include "ui/Color.h"

#include <memory>

namespace ui {
class Button;
class Image;
} // namespace ui

// The ready-made glossy key: a rounded face in one tint with a shine over its upper half and
// a white caption. Drawn in code for 40-point keys, stretchable to any width.
struct GlassButton {
    // Gives the button the grey glass look for the normal and the highlighted state.
    static void applyGrayGlassLook(ui::Button& button);
    // The face of a glass key in the tint (left and right caps of 10 points).
    static std::shared_ptr<ui::Image> glassImageWithTint(const ui::Color& tint);
};
