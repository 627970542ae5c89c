/*
 * Draws a glossy key face in code and puts it on a button as a stretchable background. The look is
 * made of two such faces, a darker one for the highlighted state, with all shades derived from one
 * tint.
 */
#include "GlassButton.h"

#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace {

// As tall as the panel's key, so that only the width stretches and the shine keeps its shape.
constexpr double kWidth = 24;
constexpr double kHeight = 40;
constexpr double kCap = 10;
constexpr double kRadius = 8;

// Each channel is held within 0 to 1, as brightening can overshoot: 0.9 * 1.25 = 1.125 becomes 1.
// The alpha is kept.
ui::Color scaled(const ui::Color& c, double factor) {
    auto clamp = [](double v) { return v < 0 ? 0.0 : (v > 1 ? 1.0 : v); };
    return ui::Color::rgb(clamp(c.red() * factor), clamp(c.green() * factor), clamp(c.blue() * factor),
                          c.alpha());
}

} // namespace

std::shared_ptr<ui::Image> GlassButton::glassImageWithTint(const ui::Color& tint) {
    ui::ImageContext image({kWidth, kHeight}, false, ui::Screen::scale());
    auto& cg = image.context();
    // Inset by half a point so that the 1-point outline, centred on this edge, stays inside the
    // image.
    ui::Rect face{0.5, 0.5, kWidth - 1, kHeight - 1};

    cg.save();
    cg.beginPath();
    cg.addRoundedRect(face, kRadius);
    cg.clip();
    cg.drawLinearGradient({{scaled(tint, 1.25), tint, scaled(tint, 0.8)}, {0, 0.5, 1}}, {0, 0}, {0, kHeight});
    // The shine: a lighter band over the upper half.
    cg.beginPath();
    cg.addRect({0, 0, kWidth, kHeight / 2});
    cg.clip();
    cg.drawLinearGradient({{ui::Color::white(1, 0.35), ui::Color::white(1, 0.1)}, {0, 1}}, {0, 0},
                          {0, kHeight / 2});
    // Drops both clips; otherwise the outline would be cut to the upper half.
    cg.restore();

    cg.beginPath();
    cg.addRoundedRect(face, kRadius);
    cg.setStrokeColor(scaled(tint, 0.55));
    cg.setLineWidth(1);
    cg.strokePath();
    // The caps exceed the corner radius, so corners never stretch; 24 - 2 * 10 leaves 4 points
    // that do.
    return image.image()->resizableWithCapInsets({0, kCap, 0, kCap});
}

void GlassButton::applyGrayGlassLook(ui::Button& button) {
    auto gray = ui::Color::rgb255(120, 122, 128);
    button.setBackgroundColor(ui::Color::clearColor());
    button.setBackgroundImage(glassImageWithTint(gray), ui::ControlState::Normal);
    button.setBackgroundImage(glassImageWithTint(scaled(gray, 0.7)), ui::ControlState::Highlighted);
    button.setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    button.setTitleColor(ui::Color::white(0.85), ui::ControlState::Highlighted);
}
