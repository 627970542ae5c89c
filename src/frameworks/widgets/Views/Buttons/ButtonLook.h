#pragma once
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui

// Shared set-up of the application's button kinds: a clear button whose caption is a label of
// its own, on flat or packaged background images.
namespace button_look {

// A label made with the button (so that a layout can set its text before the set-up).
std::shared_ptr<ui::Label> makeCaptionLabel();
// Centres the caption, lets it shrink to fit down to 0.4 of its size and adds it to the button.
void addCaptionLabel(ui::Button& button, ui::Label& label, const ui::Font& font, const ui::Rect& frame);
// (0, (height - line height) / 2, width, line height) of the button for the font.
ui::Rect centredLineFrame(const ui::Button& button, const ui::Font& font);
// A flat image of the colour for the states.
void setFlatBackground(ui::Button& button, const ui::Color& color, unsigned state);
// A packaged image with cap insets for the state.
void setPackagedBackground(ui::Button& button, const std::string& name, const ui::EdgeInsets& insets,
                           unsigned state);
// The caption colour every accent button starts from before its appearance preset.
inline ui::Color captionGray() {
    return ui::Color::rgb255(58, 59, 61);
}

} // namespace button_look
